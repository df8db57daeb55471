#pragma once

#include <QString>
#include <optional>
#include <string>

#include "setup_brio/brio_field_codec.h"

// Texts the tests of the field codecs build and print.
namespace brio_test {

// A control's name as the codec tables spell it.
inline QString N(const char* name) { return QString::fromLatin1(name); }

// An encoding error as a failed expectation prints it.
inline std::string Describe(const std::optional<BrioFieldError>& e) {
  return e ? (e->Control + QStringLiteral(": ") + e->Message()).toStdString() : std::string("none");
}

}  // namespace brio_test
