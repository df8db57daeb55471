#pragma once

#include <gtest/gtest.h>

#include <QChar>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <functional>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "tests/support/modal_dialog.h"

namespace brio_test {

// The fixture of an output slope dialog's tests: the dialog on a range of
// 0..1000 °C with a '.' decimal separator, the values its setup dialog
// hands in, and the dialog shown modally as its setup dialog shows it.
template <class Dialog>
class AdjustSlopeDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SentinelUtils::UnitCelsiusText = QStringLiteral("°C");
    SentinelUtils::UnitFahrenheitText = QStringLiteral("°F");
    NumberText::SetDecimalSeparator(QChar('.'));
    dlg_.TempMin = 0;
    dlg_.TempMax = 1000;
  }
  void TearDown() override { NumberText::SetDecimalSeparator(QChar()); }

  // Outputs in the dialog's own steps (millivolts, tenths of a milliampere).
  void HandIn(float loTemp, float hiTemp, std::int32_t loOutput, std::int32_t hiOutput) {
    dlg_.LoTemp = loTemp;
    dlg_.HiTemp = hiTemp;
    dlg_.LoOutput = loOutput;
    dlg_.HiOutput = hiOutput;
  }
  // Nothing pending, nothing running: what the edits show is stored.
  bool Settled() const { return !dlg_.WritePending() && !dlg_.SequenceRunning() && dlg_.btnOk->isEnabled(); }
  // Shows the dialog modally as its setup dialog does; `act` runs in it.
  int ShowModal(const std::function<void()>& act) {
    test_support::WhenShown(&dlg_, act, 20000);
    return dlg_.exec();
  }

  Dialog dlg_;
};

}  // namespace brio_test
