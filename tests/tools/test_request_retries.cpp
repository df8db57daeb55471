/*
 * Checks that emulated Argo and Brio devices fold a host's retry into the request it repeats. Each
 * case feeds chunks to a model on an in-memory line or a Brio bench, then compares the model's two
 * logs: every request received with its retry flag, and the folded requests the host meant. Faults
 * can leave the first request unanswered or make the device vanish after a given request, showing
 * that a folded request keeps its retry's answer and that retries are not counted. A last test
 * parses the late-reply setting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <vector>

#include "test_brio_fixture.h"
#include "tools/devsim/argo_model.h"
#include "tools/devsim/argo_profiles.h"
#include "tools/devsim/brio_gen2_model.h"
#include "tools/devsim/late_reply_setting.h"

namespace {

using namespace std::chrono_literals;
using RetryBytes = std::vector<std::uint8_t>;

enum class RetryFamily { Argo, Brio, BrioLoader };

// What a host wrote, chunk by chunk (a millisecond between chunks), and how
// the device must log it: the requests the host meant, and for every
// request received whether it was the host's retry.
struct RetryCase {
  const char* what;
  RetryFamily family;
  std::vector<RetryBytes> chunks;
  // How many entries Requests() must hold after folding.
  std::size_t meant;
  // One retry flag per entry of ReceivedRequests(), in order.
  std::vector<bool> retries;
  // The first request gets no answer (a fault): the folded request must
  // still tell that its retry was answered.
  bool firstUnanswered = false;
  // The device is told to vanish on this request (vanishAfterRequests): it
  // must vanish on the last request received, the N-th one the host meant.
  int vanishAfter = 0;
};

// Makes gtest name each case by its description instead of dumping its bytes.
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.what; }

// n bytes of 0x00, the idle bytes placed between a request and its possible retry in the cases
// below.
RetryBytes Zeros(std::size_t n) { return RetryBytes(n, 0x00); }

const RetryBytes kArgoRead = {0x0F};                     // GetMaxTemperature
const RetryBytes kArgoWrite = {0x84, 0x03, 0xE8, 0x6F};  // SetEmissivity
const RetryBytes kBrioRead = {0x01};                     // ReadTargetTemperature
const RetryBytes kBrioWrite = {0x84, 0x04, 0x4C};        // SetEmissivity
const RetryBytes kBrioSync = {BrioWire::Loader::kSync};  // the loader's SYNC

template <class Record, class Model, class Feed>
void CheckRetries(const RetryCase& c, Model& model, Feed feed) {
  // Each fault is set by reading the current Faults, changing one field and writing them back, so
  // both settings can hold at once.
  if (c.firstUnanswered) {
    auto faults = model.Faults();
    faults.ignoreRequests = 1;
    model.SetFaults(faults);
  }
  if (c.vanishAfter > 0) {
    auto faults = model.Faults();
    faults.vanishAfterRequests = c.vanishAfter;
    model.SetFaults(faults);
  }
  for (const RetryBytes& chunk : c.chunks) feed(chunk);
  // ReceivedRequests lists every request taken in, retries included; Requests below lists the
  // folded ones, none of which may carry the retry flag.
  const std::vector<Record> received = model.ReceivedRequests();
  std::vector<bool> retries;
  for (const Record& r : received) retries.push_back(r.retry);
  EXPECT_EQ(retries, c.retries);
  const std::vector<Record> meant = model.Requests();
  ASSERT_EQ(meant.size(), c.meant);
  for (const Record& r : meant) EXPECT_FALSE(r.retry);
  if (c.firstUnanswered) {
    // With the first try ignored, the folded request must still hold a reply, which only its
    // answered retry could have supplied.
    EXPECT_FALSE(meant.front().reply.empty());
  }
  EXPECT_EQ(model.HasVanished(), c.vanishAfter > 0);
  // Only the last request received may end Vanished; writing i + 1 < size keeps the loop empty,
  // with no unsigned wrap, when nothing was received.
  for (std::size_t i = 0; i + 1 < received.size(); ++i)
    EXPECT_NE(received[i].outcome, decltype(received[i].outcome)::Vanished) << i;
}

class RequestRetries : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RequestRetries, ARetryIsOneWrite) {
  const RetryCase& c = GetParam();
  if (c.family == RetryFamily::Argo) {
    ModelOnMemoryLine<ArgoModel> d(*ArgoProfiles::Find(QStringLiteral("argo-1500")), ArgoOptions{});
    // Each chunk is sent and then followed by a millisecond's wait, the gap the cases assume
    // between chunks.
    CheckRetries<ArgoRequestRecord>(c, d.model, [&](const RetryBytes& chunk) {
      d.Ask(chunk);
      d.Wait(1ms);
    });
    // RequestCount must agree with the folded log, so retries are not counted there either.
    EXPECT_EQ(d.model.RequestCount(), c.meant);
    return;
  }
  BrioTest::Bench<BrioGen2Model> d(BrioProfiles::Default(2));
  d.PowerOn();
  if (c.family == RetryFamily::BrioLoader) {
    // Loader cases enter the loader first and clear the requests logged so far, so only the SYNCs
    // fed below are compared.
    d.EnterLoader();
    d.model.ClearRequests();
  }
  // A SYNC stands alone only after its gap.
  CheckRetries<BrioRequestRecord>(c, d.model, [&](const RetryBytes& chunk) { d.AskAndWait(chunk); });
}

// Argo takes 50 idle bytes between equal requests as a retry, but 10 or a 25+byte+25 split make
// two requests; Brio takes 5 as a retry and 10 as two. In a vanishing case, {read, 50 zeros, read,
// write} gives received flags {false, true, false} and two meant requests, so vanishAfter 2 lands
// on the write, the last one received.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestRetries,
    ::testing::Values(RetryCase{"argo: the same request after 50 idle bytes is its retry",
                                RetryFamily::Argo,
                                {kArgoWrite, Zeros(50), kArgoWrite},
                                1,
                                {false, true}},
                      RetryCase{"argo: a retry after an unanswered try stands for an answered request",
                                RetryFamily::Argo,
                                {kArgoRead, Zeros(50), kArgoRead},
                                1,
                                {false, true},
                                true},
                      RetryCase{"argo: the same request twice without idle bytes is two writes",
                                RetryFamily::Argo,
                                {kArgoWrite, kArgoWrite},
                                2,
                                {false, false}},
                      RetryCase{"argo: another request after 50 idle bytes is a new one",
                                RetryFamily::Argo,
                                {kArgoWrite, Zeros(50), kArgoRead},
                                2,
                                {false, false}},
                      RetryCase{"argo: a connect's ten idle bytes between equal requests make two writes",
                                RetryFamily::Argo,
                                {kArgoRead, Zeros(10), kArgoRead},
                                2,
                                {false, false}},
                      RetryCase{"argo: a byte among the idle ones makes a new request",
                                RetryFamily::Argo,
                                {kArgoRead, Zeros(25), {0xB1}, Zeros(25), kArgoRead},
                                2,
                                {false, false}},
                      RetryCase{"brio: the same request after five idle bytes is its retry",
                                RetryFamily::Brio,
                                {kBrioWrite, Zeros(5), kBrioWrite, kBrioRead},
                                2,
                                {false, true, false}},
                      RetryCase{"argo: a retry does not count towards vanishing",
                                RetryFamily::Argo,
                                {kArgoRead, Zeros(50), kArgoRead, kArgoWrite},
                                2,
                                {false, true, false},
                                false,
                                2},
                      RetryCase{"brio: a retry does not count towards vanishing",
                                RetryFamily::Brio,
                                {kBrioRead, Zeros(5), kBrioRead, kBrioWrite},
                                2,
                                {false, true, false},
                                false,
                                2},
                      RetryCase{"brio: ten idle bytes (a connect) make two writes",
                                RetryFamily::Brio,
                                {kBrioRead, Zeros(10), kBrioRead},
                                2,
                                {false, false}},
                      RetryCase{"brio loader: a SYNC after five idle bytes is its retry",
                                RetryFamily::BrioLoader,
                                {kBrioSync, Zeros(5), kBrioSync},
                                1,
                                {false, true}}));

// The fixture's late-reply setting (DEVSIM_LATE_REPLY).
TEST(LateReplySetting, ParsesEveryNthReplyAndItsLateness) {
  struct Case {
    const char* text;
    bool valid;
    std::vector<int> lateness;  // of the first replies, family lateness 7
  };
  // Valid texts yield one lateness per TakeReply(7): "2:100" makes every second reply 100 late,
  // "3" makes every third take the family's 7, and "1:0" gives every reply 0. Empty, zero,
  // non-numeric, half-given, trailing-garbage and negative texts are rejected.
  const std::vector<Case> cases = {
      {"2:100", true, {0, 100, 0, 100}},
      {"3", true, {0, 0, 7, 0, 0, 7}},
      {"1:0", true, {0, 0}},
      {"", false, {}},
      {"0", false, {}},
      {"x", false, {}},
      {"2:", false, {}},
      {":5", false, {}},
      {"2:5x", false, {}},
      {"-1:5", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LateReplySetting s;
    ASSERT_EQ(LateReplySetting::Parse(c.text, s), c.valid);
    if (!c.valid) continue;
    std::vector<int> got;
    // Successive TakeReply calls on the same s give successive replies' lateness, so the listed
    // pattern repeats in call order.
    for (std::size_t i = 0; i < c.lateness.size(); ++i) got.push_back(s.TakeReply(7));
    EXPECT_EQ(got, c.lateness);
  }
}

}  // namespace
