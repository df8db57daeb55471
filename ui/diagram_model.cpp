/*
 * Records samples for several graphs into time slots of width Resolution and keeps the diagram's
 * view state. AddValues averages the samples that fall in the current slot. When a sample for
 * another slot arrives, CompleteSlot writes that average to the live store at slot + slotOffset_
 * and fills any skipped slots on a straight line from the last written values. In overwrite mode,
 * DropOverflowCore shifts slotOffset_ so that the newest MaxData slots stay. A hold (snapshot)
 * freezes the shown data: it first shares the live store and gets its own copy through
 * DetachSnapshot when needed. The Shown readers serve whichever store is shown. SetXWindow sets
 * the X window, widens the Y window in auto modes and updates the scroll bars.
 */
#include "ui/diagram_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Window and scroll values are kept well inside the 64-bit range so that
// sums and differences of them cannot overflow.
constexpr double kSlotClamp = 1125899906842624.0;  // 2^50
constexpr std::int64_t kSlotClampI = std::int64_t{1} << 50;

// Nearest integer, halves to even; NaN gives 0, large values saturate.
std::int64_t RoundSat(double v) {
  if (!(v == v)) return 0;
  // Clamping before the cast keeps it defined: any value beyond 2^50 in either direction becomes
  // plus or minus 2^50.
  v = std::clamp(v, -kSlotClamp, kSlotClamp);
  return static_cast<std::int64_t>(std::nearbyint(v));
}

// Toward zero; NaN gives 0, large values saturate.
std::int64_t TruncSat(double v) {
  if (!(v == v)) return 0;
  v = std::clamp(v, -kSlotClamp, kSlotClamp);
  return static_cast<std::int64_t>(std::trunc(v));
}

// A graph takes part in Y auto-ranging only when it is both shown and marked for ranging.
bool Ranged(const TGraphProperties& g) { return g.ShowDiagram && g.RangeDiagram; }

}  // namespace

// ---------------------------------------------------------------------------
// TScrollBarParams

bool TScrollBarParams::SetRange(std::int64_t min, std::int64_t max) {
  // An inverted range is refused and leaves the bar unchanged. Otherwise the page and then the
  // position are clamped again to the new range.
  if (max < min) return false;
  Min = min;
  Max = max;
  SetPageSize(PageSize);
  return true;
}

void TScrollBarParams::SetPageSize(std::int64_t page) {
  // Example: with Min 0 and Max 100, a page of 150 becomes 100. The position is then clamped
  // again, because its upper bound depends on the page.
  PageSize = std::clamp<std::int64_t>(page, 0, Max - Min);
  SetPosition(Position);
}

void TScrollBarParams::SetPosition(std::int64_t position) {
  // When the page covers the whole range, the upper bound falls back to Min; for example, Min 0,
  // Max 100 and page 100 pin Position to 0.
  Position = std::clamp<std::int64_t>(position, Min, std::max(Min, Max - PageSize));
}

// ---------------------------------------------------------------------------
// TDiagramModel

TDiagramModel::TDiagramModel() {
  // The model starts with one graph, one entry in each per-graph vector, and an empty store at
  // absolute slot 0.
  graphs_.resize(1);
  paintOrder_ = {0};
  slotSums_.assign(1, 0.0);
  slotCounts_.assign(1, 0);
  anchorValues_.assign(1, 0.0f);
  live_.Clear(1, 0);
  UpdateStoreLimits();
}

TDiagramModel::~TDiagramModel() = default;

void TDiagramModel::UpdateStoreLimits() {
  // The store may hold MaxData slots, plus the larger of MaxData / 16 and 65536 as slack, plus
  // one. Example: MaxData 1000000 gives 1000000 + 65536 + 1 = 1065537.
  const std::int64_t soft = maxData_ + std::max<std::int64_t>(maxData_ / 16, 65536) + 1;
  // While a hold shares the live store, the limit doubles and the floor is kept no higher than the
  // first slot of the frozen picture.
  const bool pinned = snapshotShown_ && !snapshot_.Owned;
  live_.SetCapacityLimit(pinned ? 2 * soft : soft);
  live_.SetFloor(pinned ? std::min(slotOffset_, snapshot_.Offset) : slotOffset_);
}

// ---- recording --------------------------------------------------------------

void TDiagramModel::Reset(TDiagramScaleMode mode, double xMin, double xMax) {
  bufferFull_ = false;
  SetSnapshot(false);
  resetPending_ = true;

  // Seconds are turned into slot numbers by truncation; for example, Resolution 0.5 and xMax 10
  // give end slot 20.
  const std::int64_t start = TruncSat(xMin / resolution_);
  const std::int64_t end = TruncSat(xMax / resolution_);
  winStart_ = start;
  winEnd_ = end;
  winWidth_ = end - start;
  xRangeMin_ = start;
  xRangeMax_ = end;

  // Setting the opposite mode first forces SetXScaleMode, which returns early for an unchanged
  // mode, to run its manual or local side effects again.
  if (mode == smManual)
    xScaleMode_ = smLocal;
  else if (mode == smLocal)
    xScaleMode_ = smManual;
  SetXScaleMode(mode);

  curSlot_ = 0;
  usedData_ = 0;
  anchorSlot_ = 0;
  std::fill(slotSums_.begin(), slotSums_.end(), 0.0);
  std::fill(slotCounts_.begin(), slotCounts_.end(), 0);
  std::fill(anchorValues_.begin(), anchorValues_.end(), 0.0f);
  allocSlots_ = 100;
  slotOffset_ = 0;
  live_.Clear(GraphCount(), 0);
  UpdateStoreLimits();
  NewSamples = false;

  // The Y window is saved because SetXWindow may widen it in auto modes; writing it back restores
  // its values from before the reset, clamped to the Y range.
  const double keptMin = yMin_;
  const double keptMax = yMax_;
  SetXWindow(start, end);
  SetYMin(keptMin);
  SetYMax(keptMax);
}

void TDiagramModel::AddValues(std::span<const float> values, double time) {
  // A sample is dropped when its time is not finite, when its slot lies beyond plus or minus 2^50,
  // or when its slot falls before slotOffset_ or more than kMaxSlotNumber past it.
  if (!std::isfinite(time)) return;
  const double q = time / resolution_;
  if (!std::isfinite(q) || std::fabs(q) > kSlotClamp) return;
  const std::int64_t absSlot = RoundSat(q);
  if (absSlot - slotOffset_ < 0 || absSlot - slotOffset_ > kMaxSlotNumber) return;

  const int graphs = GraphCount();
  // Graphs beyond the given values get NaN.
  auto value = [&](int g) {
    return static_cast<std::size_t>(g) < values.size() ? values[g] : TDiagramStore::kNaN;
  };

  // A sample for the current slot only adds to its running sum. The slot is written only when a
  // sample for another slot arrives.
  if (absSlot - slotOffset_ == curSlot_) {
    for (int g = 0; g < graphs; ++g) {
      slotSums_[g] += value(g);
      slotCounts_[g] += 1;
    }
  } else if (!CompleteSlot(values)) {
    // The slot could not be stored: the buffer counts as full.
    bufferFull_ = true;
    if (memoryMode_ == dmmStop && OnBufferFull) OnBufferFull(Sender());
    return;
  }

  if (xScaleMode_ == smLocal && xRangeMax_ < curSlot_) xRangeMax_ = curSlot_;
  curSlot_ = absSlot - slotOffset_;  // the offset may have moved while completing
  // Past MaxData, stop mode reports OnBufferFull for every such sample. In other modes, the first
  // overflow in manual X mode starts a hold.
  if (curSlot_ > maxData_) {
    if (memoryMode_ == dmmStop) {
      if (OnBufferFull) OnBufferFull(Sender());
    } else if (!bufferFull_ && xScaleMode_ == smManual) {
      SetSnapshot(true);
    }
    bufferFull_ = true;
  }
  NewSamples = true;
}

bool TDiagramModel::CompleteSlot(std::span<const float> values) {
  const int graphs = GraphCount();
  // shared means a hold is shown and reads the live store directly.
  const bool shared = snapshotShown_ && !snapshot_.Owned;

  // The frozen picture shares the ring; writing into slots it shows (time
  // went backwards) gives it its own copy first.
  const std::int64_t lowest = std::min(curSlot_, std::max<std::int64_t>(anchorSlot_ + 1, 0));
  if (shared && slotOffset_ + lowest <= snapshot_.Offset + snapshot_.Last) DetachSnapshot();

  // The second try follows giving the hold its own copy, and the third follows dropping the oldest
  // slots in overwrite mode once the current slot is past MaxData. Any other failure leaves the
  // slot unwritten and returns false.
  if (!live_.Reserve(slotOffset_ + curSlot_)) {
    if (snapshotShown_ && !snapshot_.Owned) DetachSnapshot();
    if (!live_.Reserve(slotOffset_ + curSlot_)) {
      if (memoryMode_ != dmmOverwrite || curSlot_ <= maxData_) return false;
      DropOverflowCore();
      if (!live_.Reserve(slotOffset_ + curSlot_)) return false;
    }
  }

  // allocSlots_ grows in steps of 100 until it passes curSlot_. Example: 100 with curSlot_ 250
  // gives 100 + (150 / 100 + 1) * 100 = 300.
  if (allocSlots_ <= curSlot_) allocSlots_ += ((curSlot_ - allocSlots_) / 100 + 1) * 100;

  float current[kMaxGraphs];
  for (int g = 0; g < graphs; ++g) {
    const float v = static_cast<std::size_t>(g) < values.size() ? values[g] : TDiagramStore::kNaN;
    // The finished slot's value is the mean of its samples, or the incoming value when nothing was
    // summed. The incoming value then starts the next slot's sum.
    current[g] = slotCounts_[g] < 1 ? v : static_cast<float>(slotSums_[g] / slotCounts_[g]);
    slotSums_[g] = v;
    slotCounts_[g] = 1;
  }

  // Slots skipped between the anchor and the current slot get values on the straight line between
  // the two, starting no lower than slot 0. Example: anchor slot 10 at value 2 and current slot 14
  // at value 6 give slope 1, so slots 11 to 13 get 3, 4 and 5.
  const std::int64_t gap = curSlot_ - anchorSlot_;
  if (gap > 1) {
    double slope[kMaxGraphs], base[kMaxGraphs];
    for (int g = 0; g < graphs; ++g) {
      slope[g] = (static_cast<double>(current[g]) - anchorValues_[g]) / static_cast<double>(gap);
      base[g] = current[g] - static_cast<double>(curSlot_) * slope[g];
    }
    float fill[kMaxGraphs];
    for (std::int64_t i = std::max<std::int64_t>(anchorSlot_ + 1, 0); i < curSlot_; ++i) {
      for (int g = 0; g < graphs; ++g)
        fill[g] = static_cast<float>(static_cast<double>(i) * slope[g] + base[g]);
      live_.Write(slotOffset_ + i, std::span<const float>(fill, graphs));
    }
  }
  // Writing at or below the last written slot, which happens when time went back, counts as a
  // rewrite.
  if (curSlot_ <= usedData_) ++rewrites_;
  live_.Write(slotOffset_ + curSlot_, std::span<const float>(current, graphs));

  usedData_ = curSlot_;
  anchorSlot_ = curSlot_;
  std::copy_n(current, graphs, anchorValues_.begin());
  return true;
}

void TDiagramModel::DropOverflow() {
  // Only overwrite mode drops slots; stop mode keeps everything.
  if (curSlot_ > maxData_ && memoryMode_ == dmmOverwrite) DropOverflowCore();
}

void TDiagramModel::DropOverflowCore() {
  // Example: MaxData 1000 and curSlot_ 1200 move slotOffset_ up by 200 and every relative slot
  // down by 200, so the current slot becomes 1000.
  const std::int64_t n = curSlot_ - maxData_;
  slotOffset_ += n;
  curSlot_ -= n;
  anchorSlot_ -= n;
  // After a gap longer than the capacity nothing written is left; the last
  // written values stay the start of the next fill, before slot 0.
  usedData_ = std::max<std::int64_t>(usedData_ - n, 0);
  UpdateStoreLimits();
  // While a hold is shown, the window stays where it is. Otherwise the X range moves down with the
  // data, and once the range's end is below the window's end the window moves too. A window start
  // at or below 0 stays put.
  if (!snapshotShown_) {
    xRangeMax_ -= n;
    if (xRangeMax_ < winEnd_) {
      if (winStart_ > 0) winStart_ -= n;
      winEnd_ -= n;
      winWidth_ = winEnd_ - winStart_;
    }
  }
}

float TDiagramModel::ValueAt(int graph, double time) const {
  if (!std::isfinite(time)) return 0.0f;
  // Seconds are turned into the nearest slot. A non-finite time, or a slot the live store does not
  // hold, reads 0.
  return SlotValue(graph, RoundSat(time / resolution_));
}

float TDiagramModel::SlotValue(int graph, std::int64_t slot) const {
  if (graph < 0 || graph >= GraphCount() || slot < 0 || slot > kMaxSlotNumber) return 0.0f;
  // slot counts from slotOffset_, so a slot dropped by overwriting maps below the store's data.
  const std::int64_t abs = slotOffset_ + slot;
  return live_.Holds(abs) ? live_.Value(graph, abs) : 0.0f;
}

std::int64_t TDiagramModel::GetUsedMemory() const {
  // Four bytes are counted per graph per allocated slot; for example, 3 graphs and 300 slots give
  // 3600.
  return static_cast<std::int64_t>(GraphCount()) * allocSlots_ * 4;
}

std::int64_t TDiagramModel::GetMaxMemory() const {
  return static_cast<std::int64_t>(GraphCount()) * maxData_ * 4;
}

// ---- hold -------------------------------------------------------------------

void TDiagramModel::SetSnapshot(bool on) {
  if (on == snapshotShown_) return;
  if (on) {
    snapshotShown_ = true;
    // The hold records the live offset and the last written slot relative to it, and it shares the
    // live store. An empty store gives Last -1.
    snapshot_.Offset = slotOffset_;
    snapshot_.Last = std::max<std::int64_t>(live_.Last() - slotOffset_, -1);
    snapshot_.Owned.reset();
  } else {
    snapshotShown_ = false;
    snapshot_.Owned.reset();
    snapshot_.Last = -1;
  }
  UpdateStoreLimits();
  Invalidated();
}

void TDiagramModel::DetachSnapshot() {
  if (!snapshotShown_ || snapshot_.Owned) return;
  try {
    // The copy is built in a temporary store. A failed write is turned into bad_alloc, so both
    // kinds of failure end the hold the same way.
    auto own = std::make_unique<TDiagramStore>(GraphCount());
    own->Clear(GraphCount(), snapshot_.Offset);
    own->SetCapacityLimit(snapshot_.Last + 1 + TDiagramStore::kGranule);
    float row[kMaxGraphs];
    const int graphs = GraphCount();
    for (std::int64_t i = 0; i <= snapshot_.Last; ++i) {
      const std::int64_t abs = snapshot_.Offset + i;
      for (int g = 0; g < graphs; ++g) row[g] = live_.Value(g, abs);
      if (!own->Write(abs, std::span<const float>(row, graphs))) throw std::bad_alloc();
    }
    snapshot_.Owned = std::move(own);
  } catch (const std::bad_alloc&) {
    // No memory for a private copy: the picture follows the data again.
    snapshotShown_ = false;
    snapshot_.Owned.reset();
  }
  UpdateStoreLimits();
}

const TDiagramStore& TDiagramModel::ShownStore() const {
  // A hold without its own copy reads the live store.
  return snapshotShown_ && snapshot_.Owned ? *snapshot_.Owned : live_;
}

std::int64_t TDiagramModel::ShownSlotOffset() const {
  return snapshotShown_ ? snapshot_.Offset : slotOffset_;
}

std::int64_t TDiagramModel::ShownLast() const {
  // During a hold, the last shown slot is the lower of usedData_ and the frozen last slot.
  return snapshotShown_ ? std::min(usedData_, snapshot_.Last) : usedData_;
}

float TDiagramModel::ShownValue(int graph, std::int64_t slot) const {
  if (graph < 0 || graph >= GraphCount() || slot < 0 || slot > ShownLast()) return 0.0f;
  const std::int64_t abs = ShownSlotOffset() + slot;
  const TDiagramStore& store = ShownStore();
  return store.Holds(abs) ? store.Value(graph, abs) : 0.0f;
}

TDiagramStore::TExtremes TDiagramModel::ShownExtremes(int graph, std::int64_t from, std::int64_t to) const {
  // The range is half-open and is cut to 0..ShownLast. The store answers in absolute slots, which
  // are turned back into shown slots.
  from = std::max<std::int64_t>(from, 0);
  to = std::min(to, ShownLast() + 1);
  if (from >= to) return {};
  const std::int64_t off = ShownSlotOffset();
  TDiagramStore::TExtremes e = ShownStore().Extremes(graph, off + from, off + to);
  e.MinSlot -= off;
  e.MaxSlot -= off;
  return e;
}

TDiagramStore::TEnvelope TDiagramModel::ShownEnvelope(int graph, std::int64_t from, std::int64_t to) const {
  from = std::max<std::int64_t>(from, 0);
  to = std::min(to, ShownLast() + 1);
  if (from >= to) return {};
  const std::int64_t off = ShownSlotOffset();
  return ShownStore().Envelope(graph, off + from, off + to);
}

void TDiagramModel::ShownEnvelopes(std::int64_t from, std::int64_t to,
                                   std::span<TDiagramStore::TEnvelope> out) const {
  from = std::max<std::int64_t>(from, 0);
  to = std::min(to, ShownLast() + 1);
  const std::int64_t off = ShownSlotOffset();
  // An empty range is still passed to the store as an empty absolute range, so every output
  // envelope is set.
  if (from >= to) from = to = off;  // an empty range: every envelope empty
  ShownStore().Envelopes(off + from, off + to, out);
}

std::size_t TDiagramModel::StoreBytes() const {
  // The count includes the live store and, when a hold has its own copy, that copy too.
  return live_.MemoryBytes() + (snapshot_.Owned ? snapshot_.Owned->MemoryBytes() : 0);
}

// ---- graphs -----------------------------------------------------------------

void TDiagramModel::SetGraphCount(int count) {
  count = std::clamp(count, 1, kMaxGraphs);
  // If the live store cannot change its graph count, nothing else changes. If only the hold's copy
  // cannot, the hold ends.
  if (!live_.SetGraphCount(count)) return;
  if (snapshot_.Owned && !snapshot_.Owned->SetGraphCount(count)) {
    snapshotShown_ = false;
    snapshot_.Owned.reset();
    UpdateStoreLimits();
  }
  graphs_.resize(count);
  slotSums_.resize(count, 0.0);
  slotCounts_.resize(count, 0);
  anchorValues_.resize(count, 0.0f);
  paintOrder_.resize(count);
  // The paint order resets to graph index order.
  for (int i = 0; i < count; ++i) paintOrder_[i] = static_cast<std::uint8_t>(i);
  GraphCountChanged();
}

void TDiagramModel::SetGraph(int index, const TGraphProperties& props) {
  if (index < 0 || index >= GraphCount()) return;
  graphs_[index] = props;
  PaintRequested();
}

const TGraphProperties& TDiagramModel::Graph(int index) const {
  static const TGraphProperties kNone;
  // An index out of range gives a shared default property set.
  return index >= 0 && index < GraphCount() ? graphs_[index] : kNone;
}

// ---- X window ---------------------------------------------------------------

void TDiagramModel::SetXWindow(std::int64_t first, std::int64_t last) {
  // The ends are clamped to plus or minus 2^50 so the width and any later sums stay in range.
  first = std::clamp<std::int64_t>(first, -kSlotClampI, kSlotClampI);
  last = std::clamp<std::int64_t>(last, -kSlotClampI, kSlotClampI);
  winStart_ = first;
  winEnd_ = last;
  winWidth_ = last - first;

  // Auto-ranging looks at the shown slots from the later of XExcludeRanging and the window start
  // to the earlier of the last shown slot and the window end, both at least 0. Example: exclude
  // 50, window 0..400 and last shown slot 300 give 50..300.
  std::int64_t a = std::max(xExcludeRanging_, winStart_);
  std::int64_t b = std::min(ShownLast(), winEnd_);
  if (a > b) a = b;
  a = std::max<std::int64_t>(a, 0);
  b = std::max<std::int64_t>(b, 0);
  // This margin is added around the extremes: 0.5 with fewer than 2 Y decimals, otherwise 0.2.
  const double m = yDecimal_ < 2 ? 0.5 : 0.2;

  if (yScaleMode_ == smGlobal || yScaleMode_ == smLocal) {
    // Local mode restarts the Y window from the values of the first ranged graph at both ends of
    // the span. Only that graph is used, and the restart is skipped when either value is not
    // finite.
    if (yScaleMode_ == smLocal) {
      for (int g = 0; g < GraphCount(); ++g) {
        if (!Ranged(graphs_[g])) continue;
        const float va = ShownValue(g, a);
        const float vb = ShownValue(g, b);
        if (std::isfinite(va) && std::isfinite(vb)) {
          yMin_ = va;
          yMax_ = vb;
          RecomputeYSpan();
        }
        break;
      }
    }
    bool changed = false;
    const std::int64_t off = ShownSlotOffset();
    const TDiagramStore& store = ShownStore();
    const double r0 = yRangeMin_, r1 = yRangeMax_;
    for (int g = 0; g < GraphCount(); ++g) {
      if (!Ranged(graphs_[g])) continue;
      float v;
      // Ranging can only widen the window: a minimum found less the margin lowers yMin_, and a
      // maximum found plus the margin raises yMax_. The predicates compare these values with
      // YRangeMin and YRangeMax.
      if (store.BandMin(
              g, off + a, off + b, [&](float x) { return !(static_cast<double>(x) - m > r0); },
              [&](float x) { return !(static_cast<double>(x) - m < r1); }, v)) {
        const double lo = static_cast<double>(v) - m;
        if (lo < yMin_) {
          yMin_ = lo;
          changed = true;
        }
      }
      if (store.BandMax(
              g, off + a, off + b, [&](float x) { return !(static_cast<double>(x) + m > r0); },
              [&](float x) { return !(static_cast<double>(x) + m < r1); }, v)) {
        const double hi = static_cast<double>(v) + m;
        if (hi > yMax_) {
          yMax_ = hi;
          changed = true;
        }
      }
    }
    // A widened window is cut back to YRangeMin..YRangeMax.
    if (changed) {
      yMin_ = std::max(yMin_, yRangeMin_);
      yMax_ = std::min(yMax_, yRangeMax_);
      RecomputeYSpan();
    }
  }
  // Any window setting ends a pending reset.
  resetPending_ = false;
  PaintRequested();
  UpdateScrollBars();
}

void TDiagramModel::SetXMin(double seconds) {
  if (!std::isfinite(seconds)) return;
  std::int64_t start = TruncSat(seconds / resolution_);
  start = std::max(start, xRangeMin_);
  // With XConstDiff the window keeps its width and moves; without it, only the start changes. Both
  // ends stay inside the X range.
  std::int64_t end = xConstDiff_ ? start + winWidth_ : winEnd_;
  end = std::min(end, xRangeMax_);
  SetXWindow(start, end);
}

void TDiagramModel::SetXMax(double seconds) {
  if (!std::isfinite(seconds)) return;
  std::int64_t end = TruncSat(seconds / resolution_);
  end = std::min(end, xRangeMax_);
  std::int64_t start = xConstDiff_ ? end - winWidth_ : winStart_;
  start = std::max(start, xRangeMin_);
  SetXWindow(start, end);
}

void TDiagramModel::SetXRangeMin(std::int64_t v) {
  xRangeMin_ = std::clamp<std::int64_t>(v, -kSlotClampI, kSlotClampI);
}

void TDiagramModel::SetXRangeMax(std::int64_t v) {
  xRangeMax_ = std::clamp<std::int64_t>(v, -kSlotClampI, kSlotClampI);
}

void TDiagramModel::SetXExcludeRanging(double seconds) {
  // A non-finite value is ignored and the old limit stays.
  if (std::isfinite(seconds)) xExcludeRanging_ = RoundSat(seconds / resolution_);
}

void TDiagramModel::SetResolution(double seconds) {
  // Every slot number is a time divided by the resolution, so zero, negative and non-finite values
  // are refused.
  if (std::isfinite(seconds) && seconds > 0.0) resolution_ = seconds;
}

// ---- Y window ---------------------------------------------------------------

void TDiagramModel::SetYMin(double v) {
  // NaN is refused, and other values are clamped into the Y range; for example, range 0..100 turns
  // -5 into 0.
  if (!(v == v)) return;
  if (v < yRangeMin_) v = yRangeMin_;
  if (v > yRangeMax_) v = yRangeMax_;
  yMin_ = v;
  RecomputeYSpan();
  PaintRequested();
}

void TDiagramModel::SetYMax(double v) {
  if (!(v == v)) return;
  if (v < yRangeMin_) v = yRangeMin_;
  if (v > yRangeMax_) v = yRangeMax_;
  yMax_ = v;
  RecomputeYSpan();
  PaintRequested();
}

void TDiagramModel::SetYRangeMin(double v) {
  if (std::isfinite(v)) yRangeMin_ = v;
}

void TDiagramModel::SetYRangeMax(double v) {
  if (std::isfinite(v)) yRangeMax_ = v;
}

// ---- modes ------------------------------------------------------------------

void TDiagramModel::SetXScaleMode(TDiagramScaleMode mode) {
  if (mode == xScaleMode_) return;
  xScaleMode_ = mode;
  // Manual X mode after the buffer filled in overwrite mode starts a hold, and local mode ends any
  // hold. Other modes only store the mode and report it.
  if (mode == smManual) {
    XScaleModeApplied(mode);
    if (bufferFull_ && memoryMode_ == dmmOverwrite) SetSnapshot(true);
  } else if (mode == smLocal) {
    XScaleModeApplied(mode);
    SetSnapshot(false);
  }
  if (OnXScaleModeChanged) OnXScaleModeChanged(Sender(), xScaleMode_);
}

void TDiagramModel::SetYScaleMode(TDiagramScaleMode mode) {
  yScaleMode_ = mode;
  YScaleModeApplied(mode);
  if (OnYScaleModeChanged) OnYScaleModeChanged(Sender(), yScaleMode_);
  Invalidated();
}

void TDiagramModel::SetYScaleModeExt(bool v) {
  yScaleModeExt_ = v;
  if (OnYScaleModeChanged) OnYScaleModeChanged(Sender(), yScaleMode_);
  Invalidated();
}

// Only manual and local mode swap; any other mode is left alone.
void TDiagramModel::ToggleHold() {
  if (xScaleMode_ == smManual)
    SetXScaleMode(smLocal);
  else if (xScaleMode_ == smLocal)
    SetXScaleMode(smManual);
}

void TDiagramModel::RaiseYScaleExtra() {
  // Any Y zoom or scroll switches Y to manual mode.
  if (yScaleMode_ != smManual) {
    SetYScaleMode(smManual);
    if (OnYScaleModeChanged) OnYScaleModeChanged(Sender(), yScaleMode_);
  }
}

// ---- zoom -------------------------------------------------------------------

void TDiagramModel::XZoomFull() {
  SetXScaleMode(smManual);
  SetXWindow(xRangeMin_, xRangeMax_);
  if (OnXRange) OnXRange(Sender(), XMin(), XMax());
}

void TDiagramModel::XZoomIn() {
  SetXScaleMode(smManual);
  std::int64_t start = winStart_, end = winEnd_;
  // Each step cuts a quarter of the width from each end, so window 0..400 becomes 100..300.
  // Zooming stops once BackBufferWidth() / 10 reaches 1000 times the width.
  if (BackBufferWidth() / 10.0 < static_cast<double>(winWidth_) * 1000.0) {
    start += winWidth_ / 4;
    end -= winWidth_ / 4;
  }
  SetXWindow(start, end);
  if (OnXRange) OnXRange(Sender(), XMin(), XMax());
}

void TDiagramModel::XZoomOut() {
  SetXScaleMode(smManual);
  // Zooming out adds half the width at each end, cut to the X range; for example, 100..300 in
  // range 0..1000 becomes 0..400.
  const std::int64_t h = winWidth_ / 2;
  const std::int64_t start = std::max(winStart_ - h, xRangeMin_);
  const std::int64_t end = std::min(winEnd_ + h, xRangeMax_);
  SetXWindow(start, end);
  if (OnXRange) OnXRange(Sender(), XMin(), XMax());
}

void TDiagramModel::YZoomFull() {
  yMin_ = yRangeMin_;
  yMax_ = yRangeMax_;
  RecomputeYSpan();
  Invalidated();
  // The whole bar becomes one page. Position Max is clamped to Max - PageSize, which is Min.
  yBar_.SetPageSize(yBar_.Max - yBar_.Min);
  yBar_.SetPosition(yBar_.Max);
  yBar_.LargeChange = yBar_.PageSize;
  ScrollBarsChanged();
  RaiseYScaleExtra();
}

void TDiagramModel::YZoomIn() {
  // While the span is above 0.5, each step removes a quarter of it from each end, never leaving
  // less than 0.5; for example, 0..10 becomes 2.5..7.5.
  if (ySpan_ > 0.5) {
    const double d = ySpan_ / 4;
    yMax_ -= d;
    yMin_ += d;
    if (yMax_ - yMin_ < 0.5) yMax_ = yMin_ + 0.5;
    RecomputeYSpan();
    if (ySpan_ == 0.0) ySpan_ = 0.5;
  }
  Invalidated();
  YScrollBarFromWindow();
  ScrollBarsChanged();
  RaiseYScaleExtra();
}

void TDiagramModel::YZoomOut() {
  const double half = ySpan_ / 2;
  yMax_ += half;
  yMin_ -= half;
  yMax_ = std::min(yMax_, yRangeMax_);
  yMin_ = std::max(yMin_, yRangeMin_);
  RecomputeYSpan();
  if (ySpan_ == 0.0) ySpan_ = 0.5;
  Invalidated();
  YScrollBarFromWindow();
  ScrollBarsChanged();
  RaiseYScaleExtra();
}

// ---- scroll bars --------------------------------------------------------------

void TDiagramModel::YScrollBarFromWindow() {
  // k is bar units per Y value. An empty Y range makes k infinite or NaN, and the bar is then left
  // as it is.
  const double k = static_cast<double>(yBar_.Max - yBar_.Min) / (yRangeMax_ - yRangeMin_);
  if (!std::isfinite(k)) return;
  const std::int64_t page = RoundSat(k * ySpan_);
  yBar_.SetPageSize(page);
  // The Y bar counts from the top, so a window at the bottom of the range sits at Max - page.
  // Example: bar 0..1000, range 0..100 (k 10) and a window from 20 with span 30 give page 300 and
  // position 1000 - 200 - 300 = 500.
  yBar_.SetPosition(yBar_.Max - RoundSat((yMin_ - yRangeMin_) * k) - page);
  yBar_.LargeChange = yBar_.PageSize;
}

void TDiagramModel::UpdateScrollBars() {
  const double k = static_cast<double>(yBar_.Max - yBar_.Min) / (yRangeMax_ - yRangeMin_);
  if (std::isfinite(k)) {
    YScrollBarFromWindow();
    const int len = std::max(1, VerticalBarLength());
    // SmallChange is the page divided by the bar length, times ten, and at least 1.
    yBar_.SmallChange = std::max<std::int64_t>(1, RoundSat(k * ySpan_ / len * 10));
  }
  // An X range with max below min leaves the X bar alone.
  if (xBar_.SetRange(xRangeMin_, xRangeMax_)) {
    const double kx =
        static_cast<double>(xBar_.Max - xBar_.Min) / static_cast<double>(xRangeMax_ - xRangeMin_);
    if (std::isfinite(kx)) {
      const std::int64_t page = RoundSat(static_cast<double>(winWidth_) * kx);
      xBar_.SetPageSize(page);
      xBar_.SetPosition(RoundSat(static_cast<double>(winStart_) * kx));
      xBar_.LargeChange = xBar_.PageSize;
      const int len = std::max(1, HorizontalBarLength());
      // The X small change counts only the part of the window that holds data.
      const double shown = static_cast<double>(std::min(usedData_, winEnd_) - winStart_);
      xBar_.SmallChange = std::max<std::int64_t>(1, RoundSat(shown * kx / len * 10));
    }
  }
  ScrollBarsChanged();
}

void TDiagramModel::XScroll(std::int64_t scrollPos) {
  SetXScaleMode(smManual);
  const double kx = static_cast<double>(xBar_.Max - xBar_.Min) / static_cast<double>(xRangeMax_ - xRangeMin_);
  if (std::isfinite(kx) && kx != 0.0) {
    const std::int64_t newStart = TruncSat(static_cast<double>(scrollPos) / kx);
    const std::int64_t newEnd = TruncSat(static_cast<double>(xBar_.PageSize) / kx) + newStart;
    // A position that would push the page past Max is pulled back, and the window stays. Otherwise
    // the window moves only when both of its ends change.
    if (scrollPos + xBar_.PageSize > xBar_.Max)
      scrollPos = xBar_.Max - xBar_.PageSize;
    else if (newStart != winStart_ && newEnd != winEnd_)
      SetXWindow(newStart, newEnd);
  }
  xBar_.SetPosition(scrollPos);
  ScrollBarsChanged();
}

void TDiagramModel::YScroll(std::int64_t scrollPos) {
  // The Y window is derived from the bar position counted from the top. Example: bar 0..1000, k
  // 10, range from 0, page 300 at position 500 give newMin 20 and newMax 50.
  const std::int64_t pos = std::min(scrollPos, yBar_.Max - yBar_.PageSize);
  const double k = static_cast<double>(yBar_.Max - yBar_.Min) / (yRangeMax_ - yRangeMin_);
  if (std::isfinite(k) && k != 0.0) {
    std::int64_t page = yBar_.PageSize;
    const double newMin = static_cast<double>(yBar_.Max - pos - page) / k + yRangeMin_;
    // A zero page would give an empty window, so one bar unit is used for the maximum instead.
    if (page == 0) page = 1;
    const double newMax = static_cast<double>(page) / k + newMin;
    if (newMin != yMin_ && newMax != yMax_) {
      yMin_ = newMin;
      yMax_ = newMax;
      RecomputeYSpan();
      if (yScaleMode_ != smLocal) Invalidated();
      RaiseYScaleExtra();
    }
  }
  yBar_.SetPosition(scrollPos);
  ScrollBarsChanged();
}

// ---- capacity ---------------------------------------------------------------

void TDiagramModel::SetMaxData(std::int64_t n) {
  // Changing the capacity ends any hold and empties the live store at the current offset, so
  // recorded data is lost.
  maxData_ = std::clamp(n, kMaxDataMin, kMaxDataMax);
  SetSnapshot(false);
  live_.Clear(GraphCount(), slotOffset_);
  allocSlots_ = 100;
  UpdateStoreLimits();
}

// ---- texts and looks ----------------------------------------------------------

void TDiagramModel::SetDiaMessage(const QString& text) {
  diaMessage_ = text;
  PaintRequested();
}

void TDiagramModel::SetXPresicion(int v) {
  // Each of these look setters only stores its value and asks for a repaint; nothing is
  // recomputed.
  xPresicion_ = v;
  PaintRequested();
}

void TDiagramModel::SetXDecimal(int v) {
  xDecimal_ = v;
  PaintRequested();
}

void TDiagramModel::SetYPresicion(int v) {
  yPresicion_ = v;
  PaintRequested();
}

void TDiagramModel::SetYDecimal(int v) {
  yDecimal_ = v;
  PaintRequested();
}

void TDiagramModel::SetGridColor(std::uint32_t v) {
  gridColor_ = v;
  PaintRequested();
}
