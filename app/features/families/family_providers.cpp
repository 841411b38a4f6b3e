#include "family_providers.h"

namespace kestrin {

const FutureProvider<std::vector<billing::Family>> familiesProvider(
    "familiesProvider", [](Ref) -> QCoro::Task<std::vector<billing::Family>> { co_return std::vector<billing::Family>{}; }, true);

} // namespace kestrin
