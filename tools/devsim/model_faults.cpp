/*
 * Decides per request whether the device vanishes, ignores the request or answers, counting down
 * both faults.
 */
#include "tools/devsim/model_faults.h"

ModelFaults::RequestFault ModelFaults::TakeRequestFault(bool retry) {
  if (!retry && vanishAfterRequests > 0 && --vanishAfterRequests == 0) return RequestFault::Vanish;
  if (ignoreRequests > 0) {
    --ignoreRequests;
    return RequestFault::Ignore;
  }
  return RequestFault::None;
}
