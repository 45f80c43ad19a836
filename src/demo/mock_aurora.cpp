#include "demo/mock_aurora.h"

namespace demo {

// Not built yet.
void mockAurora() {}

} // namespace demo
