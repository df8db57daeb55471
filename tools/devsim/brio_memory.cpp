/*
 * Models a Brio device's 64 KiB address space as one byte array, split by address into RAM,
 * information flash and main flash. Store and StoreWord reach RAM only. Program writes RAM
 * directly but only clears bits in flash, and EraseSegment or MassErase set flash back to 0xFF.
 * Load ignores every region rule, so images can be placed anywhere.
 */
#include "tools/devsim/brio_memory.h"

#include <algorithm>

#include "tools/devsim/brio_wire.h"

// Every byte starts as erased flash (0xFF) and RAM 0x0200..0x09FF is then zeroed, so unmapped gaps
// read 0xFF.
BrioMemory::BrioMemory(int infoSegmentSize) : infoSegmentSize_(infoSegmentSize) {
  bytes_.fill(0xFF);
  ClearRam();
}

BrioMemory::Region BrioMemory::RegionOf(std::uint16_t address) const {
  if (address >= BrioWire::kRamStart && address <= BrioWire::kRamEnd) return Region::Ram;
  if (address >= BrioWire::kInfoStart && address <= BrioWire::kInfoEnd) return Region::InfoFlash;
  if (address >= BrioWire::kMainStart) return Region::MainFlash;
  return Region::None;
}

bool BrioMemory::IsFlash(std::uint16_t address) const {
  const Region r = RegionOf(address);
  return r == Region::InfoFlash || r == Region::MainFlash;
}

std::uint8_t BrioMemory::Byte(std::uint16_t address) const { return bytes_[address]; }

std::uint16_t BrioMemory::Word(std::uint16_t address) const {
  // Little-endian; the high byte's address wraps, so a word at 0xFFFF takes its high byte from
  // 0x0000.
  return static_cast<std::uint16_t>(bytes_[address] | (bytes_[static_cast<std::uint16_t>(address + 1)] << 8));
}

std::vector<std::uint8_t> BrioMemory::Block(std::uint16_t address, std::size_t length) const {
  std::vector<std::uint8_t> out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) out.push_back(bytes_[(address + i) & 0xFFFF]);
  return out;
}

bool BrioMemory::Store(std::uint16_t address, std::uint8_t value) {
  if (RegionOf(address) != Region::Ram) return false;
  bytes_[address] = value;
  return true;
}

// Each half goes through Store on its own and the results are dropped, so a word at 0x09FF changes
// only its low byte.
void BrioMemory::StoreWord(std::uint16_t address, std::uint16_t value) {
  Store(address, static_cast<std::uint8_t>(value & 0xFF));
  Store(static_cast<std::uint16_t>(address + 1), static_cast<std::uint8_t>(value >> 8));
}

bool BrioMemory::Program(std::uint16_t address, std::uint8_t value) {
  switch (RegionOf(address)) {
    case Region::Ram:
      bytes_[address] = value;
      return true;
    case Region::InfoFlash:
    case Region::MainFlash:
      // ANDing only clears bits: programming 0x0F over 0xF0 leaves 0x00, and only an erase brings
      // the byte back to 0xFF.
      bytes_[address] &= value;
      ++programmedBytes_;
      return true;
    case Region::None:
      break;
  }
  return false;
}

int BrioMemory::SegmentSize(std::uint16_t address) const {
  switch (RegionOf(address)) {
    case Region::InfoFlash:
      return infoSegmentSize_;
    case Region::MainFlash:
      return BrioWire::kMainSegmentSize;
    default:
      return 0;
  }
}

std::uint16_t BrioMemory::SegmentStart(std::uint16_t address) const {
  const int size = SegmentSize(address);
  if (size == 0) return address;
  // Rounds down from the region's start: with 64-byte info segments 0x1047 gives 0x1040, and with
  // 512-byte main segments 0xC3FF gives 0xC200.
  return static_cast<std::uint16_t>(
      address -
      (address - (RegionOf(address) == Region::InfoFlash ? BrioWire::kInfoStart : BrioWire::kMainStart)) %
          size);
}

bool BrioMemory::EraseSegment(std::uint16_t address) {
  const int size = SegmentSize(address);
  if (size == 0) return false;
  const std::uint16_t start = SegmentStart(address);
  std::fill_n(bytes_.begin() + start, size, std::uint8_t{0xFF});
  ++erasedSegments_;
  return true;
}

void BrioMemory::MassErase() {
  std::fill(bytes_.begin() + BrioWire::kInfoStart, bytes_.begin() + BrioWire::kInfoEnd + 1,
            std::uint8_t{0xFF});
  std::fill(bytes_.begin() + BrioWire::kMainStart, bytes_.end(), std::uint8_t{0xFF});
  // A mass erase counts as one erased segment.
  erasedSegments_ += 1;
}

void BrioMemory::Load(std::uint16_t address, std::span<const std::uint8_t> bytes) {
  // Flash bytes are overwritten without the AND rule, and addresses past 0xFFFF wrap to 0x0000.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes_[(address + i) & 0xFFFF] = bytes[i];
}

void BrioMemory::ClearRam() {
  std::fill(bytes_.begin() + BrioWire::kRamStart, bytes_.begin() + BrioWire::kRamEnd + 1, std::uint8_t{0});
}
