#!/usr/bin/env bash
# Installs what is missing, builds, and starts ThermaSentinel.
#
# When no device is configured (no settings yet, no device type stored, or
# the stored port does not exist), an emulated single-colour pyrometer is
# started on a pseudo-terminal first and the settings are pointed at it, so
# the program connects and shows live values at once. The emulator stops
# when ThermaSentinel ends.
#
#   TS_DEVSIM=1   always use the emulator      TS_DEVSIM=0   never
#   TS_DEVSIM_MODEL=MODEL[:PROFILE]  the device to emulate (implies
#                 TS_DEVSIM=1): argo (default), brio or brio2, with one of
#                 the model's profiles (thermasentinel-devsim --help), e.g.
#                 brio2:duna-2w-v2. A Brio device is found by the start-up
#                 scan, which shows it for selection.
#   TS_DEVSIM_OPTIONS  further emulator options (e.g. --test-pattern-images)
#   TS_SKIP_BUILD=1  start what is built without installing or building
#   TS_BUILD_DIR  the build folder (default build/)
#   TS_JOBS       parallel build jobs (default: the number of cores)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TS_BUILD_DIR:-$here/build}"

# The emulated model asked for, checked before anything is built.
devsim_spec="${TS_DEVSIM_MODEL:-}"
devsim_model="${devsim_spec%%:*}"
devsim_profile=""
[ "$devsim_spec" = "$devsim_model" ] || devsim_profile="${devsim_spec#*:}"
devsim_model="${devsim_model:-argo}"
case "$devsim_model" in
  argo | brio | brio2) ;;
  *)
    echo "run.sh: TS_DEVSIM_MODEL: unknown model '$devsim_model' (argo, brio or brio2, e.g. brio2:briov2)" >&2
    exit 2
    ;;
esac

if [ "${TS_SKIP_BUILD:-0}" != 1 ]; then
  bash "$here/scripts/install-deps.sh"
  bash "$here/scripts/build.sh"
fi
program="$build/app/ThermaSentinel"
devsim="$build/tools/devsim/thermasentinel-devsim"

config_home="${XDG_CONFIG_HOME:-$HOME/.config}"
settings="$config_home/ThermaSentinel/ThermaSentinel.ini"
demo_dir="$config_home/ThermaSentinel/demo"
demo_ports="$demo_dir/ports.ini"
demo_marker="$demo_dir/configured"

# Value of <key> in [<section>] of an ini file (case-insensitive), empty when absent.
ini_get() {
  [ -f "$1" ] || return 0
  awk -v s="$2" -v k="$3" 'BEGIN{s=tolower(s);k=tolower(k)}
    {sub(/\r$/,"")}
    /^[ \t]*\[/{cur=tolower($0);gsub(/^[ \t]*\[|\][ \t]*$/,"",cur);next}
    cur==s{p=index($0,"=");if(p>0){key=tolower(substr($0,1,p-1));gsub(/^[ \t]+|[ \t]+$/,"",key)
      if(key==k){v=substr($0,p+1);gsub(/^[ \t]+|[ \t]+$/,"",v);print v;exit}}}' "$1"
}

# Sets <key>=<value> in [<section>] (CR LF lines, as the program writes them),
# keeping every other line.
ini_set() {
  local file="$1" section="$2" key="$3" value="$4" tmp
  mkdir -p "$(dirname "$file")"
  [ -f "$file" ] || : >"$file"
  tmp="$(mktemp "$file.XXXXXX")"
  awk -v s="$section" -v k="$key" -v v="$value" 'BEGIN{ls=tolower(s);lk=tolower(k);done=0;cur=""}
    {sub(/\r$/,"")}
    /^[ \t]*\[/{ if(cur==ls && !done){printf "%s=%s\r\n",k,v;done=1}
      cur=tolower($0);gsub(/^[ \t]*\[|\][ \t]*$/,"",cur);printf "%s\r\n",$0;next}
    { if(cur==ls && !done){p=index($0,"=");if(p>0){key=tolower(substr($0,1,p-1));gsub(/^[ \t]+|[ \t]+$/,"",key)
        if(key==lk){printf "%s=%s\r\n",k,v;done=1;next}}}
      printf "%s\r\n",$0 }
    END{ if(!done){ if(cur!=ls) printf "[%s]\r\n",s; printf "%s=%s\r\n",k,v } }' "$file" >"$tmp"
  mv "$tmp" "$file"
}

# Device node of COM<n> as the program maps it without a ports file.
default_port_path() {
  local n="$1"
  if [ "$n" -ge 1 ] && [ "$n" -le 32 ]; then echo "/dev/ttyS$((n - 1))"
  elif [ "$n" -ge 33 ] && [ "$n" -le 96 ]; then echo "/dev/ttyUSB$((n - 33))"
  elif [ "$n" -ge 97 ] && [ "$n" -le 160 ]; then echo "/dev/ttyACM$((n - 97))"
  fi
}

stored_port_reachable() {
  local com path ports_file="${THERMASENTINEL_PORTS:-$config_home/ThermaSentinel/ports.ini}"
  com="$(ini_get "$settings" COM COM)"
  com="${com:-1}"
  path="$(ini_get "$ports_file" Ports "COM$com")"
  [ -n "$path" ] || path="$(default_port_path "$com")"
  case "$path" in
    rfc2217://*) return 0 ;;
    "") return 1 ;;
  esac
  [ -e "$path" ] || return 1
  # The ttyS nodes always exist; only those with a UART behind them count.
  case "$path" in
    /dev/ttyS*) [ "$(cat "/sys/class/tty/${path#/dev/}/type" 2>/dev/null || echo 0)" != 0 ] ;;
    *) return 0 ;;
  esac
}

use_devsim="${TS_DEVSIM:-auto}"
[ -z "$devsim_spec" ] || use_devsim=1
if [ "$use_devsim" = auto ]; then
  device_type="$(ini_get "$settings" COM DeviceType)"
  # Settings that run.sh pointed at the emulator earlier (same port, same
  # device type) keep using it; a device chosen since then does not.
  demo_again=0
  if [ -f "$demo_marker" ] && [ "$(cat "$demo_marker")" = "$(ini_get "$settings" COM COM)" ] &&
     [ "$device_type" = 1 ]; then
    demo_again=1
  fi
  if [ ! -f "$settings" ] || [ "$demo_again" = 1 ] || [ -z "$device_type" ] || [ "$device_type" = 0 ] ||
     ! stored_port_reachable; then
    use_devsim=1
  else
    use_devsim=0
  fi
fi

if [ "$use_devsim" != 1 ]; then
  exec "$program" "$@"
fi

com="$(ini_get "$settings" COM COM)"
case "$com" in ''|*[!0-9]*) com=1 ;; esac
mkdir -p "$demo_dir"
rm -f "$demo_ports"
demo_serial=1125100
devsim_args=(--model "$devsim_model")
[ -z "$devsim_profile" ] || devsim_args+=(--profile "$devsim_profile")
if [ "$devsim_model" = argo ]; then
  devsim_args+=(--serial "$demo_serial" --pty)
else
  # The Brio family takes its supply from DTR and answers its loader at
  # even parity: RFC 2217 carries both.
  devsim_args+=(--rfc2217 0)
fi
# The emulator names its port in the ports file together with the USB
# adapter its family comes on, so the program's device search probes it.
read -r -a extra_args <<<"${TS_DEVSIM_OPTIONS:-}"
"$devsim" "${devsim_args[@]}" "${extra_args[@]}" --ports-file "$demo_ports" --com "$com" \
  >"$demo_dir/devsim.log" 2>&1 &
devsim_pid=$!
stop_devsim() { kill "$devsim_pid" 2>/dev/null || true; wait "$devsim_pid" 2>/dev/null || true; }
trap stop_devsim EXIT
for _ in $(seq 1 50); do
  [ -n "$(ini_get "$demo_ports" Ports "COM$com")" ] && break
  if ! kill -0 "$devsim_pid" 2>/dev/null; then
    echo "run.sh: the device emulator did not start:" >&2
    cat "$demo_dir/devsim.log" >&2
    exit 1
  fi
  sleep 0.1
done
echo "run.sh: an emulated device ($devsim_model${devsim_profile:+ $devsim_profile}) serves COM$com ($(ini_get "$demo_ports" Ports "COM$com"))"

ini_set "$settings" Options AutoScan 1
ini_set "$settings" Options AutoStart 1
if [ "$devsim_model" = argo ]; then
  # The program's own settings keys: a single-colour device on COM<n> at
  # 115200 Bd, connected and measuring automatically.
  ini_set "$settings" COM COM "$com"
  ini_set "$settings" COM Baudrate 5
  ini_set "$settings" COM DeviceType 1
  # The emulated device's serial: the start-up scan takes it by itself.
  ini_set "$settings" COM Argo_Serial "$demo_serial"
  echo "$com" >"$demo_marker"
else
  # No device stored: the start-up scan searches every family and shows
  # what it found for selection.
  ini_set "$settings" COM DeviceType 0
  rm -f "$demo_marker"
fi

export THERMASENTINEL_PORTS="$demo_ports"
"$program" "$@" &
program_pid=$!
# A terminal's Ctrl+C or a SIGTERM to this script ends the program the
# ordinary way (it writes its settings); the emulator stops after it.
trap 'kill -TERM "$program_pid" 2>/dev/null || true' INT TERM
status=0
while kill -0 "$program_pid" 2>/dev/null; do
  wait "$program_pid" && status=0 || status=$?
done
exit "$status"
