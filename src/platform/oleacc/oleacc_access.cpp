#include "platform/oleacc/oleacc_access.h"

#include "platform/core/registry.h"

namespace oleacc {

// 0: no object reference is produced; the caller keeps its object and the request reads as
// unanswered.
LRESULT LresultFromObject(REFIID, WPARAM, LPUNKNOWN) { return 0; }

}  // namespace oleacc

namespace {
const int reg = (plat__registerexports("oleacc", {PLAT_EXPORT(oleacc, LresultFromObject)}), 0);
}  // namespace
