/*
 * Splits a Telnet byte stream into data and commands with a byte-by-byte state machine whose state
 * persists between Feed calls, so a sequence cut across chunks resumes where it stopped. Data
 * bytes go straight to the caller's data vector, and each complete command goes through Emit,
 * stamped with how many data bytes preceded it. Subnegotiations collect in sub_ until IAC SE;
 * overlong or malformed ones are counted in dropped_ instead. Reset drops a partial command but
 * keeps that count.
 */
#include "platform/telnet_stream_parser.h"

#include "platform/telnet_protocol.h"

void TelnetStreamParser::Reset() {
  state_ = State::Data;
  negotiation_ = 0;
  sub_ = Command{};
  subOverflow_ = false;
}

void TelnetStreamParser::Emit(Command&& command, const std::vector<std::uint8_t>& data,
                              std::vector<Command>& commands) {
  // The size of the caller's vector, so it includes any data it held before this Feed.
  command.dataBefore = data.size();
  commands.push_back(std::move(command));
}

void TelnetStreamParser::Feed(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& data,
                              std::vector<Command>& commands) {
  for (std::uint8_t b : input) {
    switch (state_) {
      case State::Data:
        if (b == Telnet::IAC) {
          state_ = State::Iac;
        } else {
          data.push_back(b);
        }
        break;

      case State::Iac:
        switch (b) {
          // IAC IAC is an escaped 0xFF data byte.
          case Telnet::IAC:
            data.push_back(b);
            state_ = State::Data;
            break;
          case Telnet::WILL:
          case Telnet::WONT:
          case Telnet::DO:
          case Telnet::DONT:
            negotiation_ = b;
            state_ = State::Negotiation;
            break;
          case Telnet::SB:
            sub_ = Command{};
            sub_.kind = Command::Kind::Subnegotiation;
            sub_.command = Telnet::SB;
            subOverflow_ = false;
            state_ = State::SubOption;
            break;
          // Any other byte after IAC, SE included, becomes a two-byte command of kind Other.
          default: {
            Command c;
            c.kind = Command::Kind::Other;
            c.command = b;
            Emit(std::move(c), data, commands);
            state_ = State::Data;
            break;
          }
        }
        break;

      case State::Negotiation: {
        Command c;
        c.command = negotiation_;
        c.option = b;
        switch (negotiation_) {
          case Telnet::WILL:
            c.kind = Command::Kind::Will;
            break;
          case Telnet::WONT:
            c.kind = Command::Kind::Wont;
            break;
          case Telnet::DO:
            c.kind = Command::Kind::Do;
            break;
          // Only DONT reaches here, since negotiation_ is set just for the four verbs.
          default:
            c.kind = Command::Kind::Dont;
            break;
        }
        Emit(std::move(c), data, commands);
        state_ = State::Data;
        break;
      }

      case State::SubOption:
        if (b == Telnet::IAC) {
          // IAC right after SB: an escaped 0xFF option, or a broken frame.
          sub_.option = b;
          state_ = State::SubIac;
          subOverflow_ = true;  // option 255 is not a valid option
        } else {
          sub_.option = b;
          state_ = State::SubData;
        }
        break;

      case State::SubData:
        if (b == Telnet::IAC) {
          state_ = State::SubIac;
        } else if (sub_.payload.size() < kMaxSubnegotiation) {
          sub_.payload.push_back(b);
        } else {
          subOverflow_ = true;
        }
        break;

      case State::SubIac:
        if (b == Telnet::IAC) {
          if (sub_.payload.size() < kMaxSubnegotiation) {
            sub_.payload.push_back(b);
          } else {
            subOverflow_ = true;
          }
          state_ = State::SubData;
        } else if (b == Telnet::SE) {
          // Example: a 600-byte payload keeps 512 bytes and sets subOverflow_, so at IAC SE the
          // whole subnegotiation is counted, not emitted.
          if (subOverflow_) {
            ++dropped_;
          } else {
            Emit(std::move(sub_), data, commands);
          }
          sub_ = Command{};
          subOverflow_ = false;
          state_ = State::Data;
        } else {
          // Any other command ends a subnegotiation that lacks its IAC SE:
          // drop it and take the command as it stands.
          ++dropped_;
          sub_ = Command{};
          subOverflow_ = false;
          state_ = State::Iac;
          // Re-run this byte as the command after IAC.
          std::uint8_t again = b;
          // In the Iac state this byte is a verb, SB or another command, none leading back to
          // SubIac, so the recursion stops at one level and output order is kept.
          Feed(std::span<const std::uint8_t>(&again, 1), data, commands);
        }
        break;
    }
  }
}
