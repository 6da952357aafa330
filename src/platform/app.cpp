#include "platform/app.h"

namespace vorna {

int runApp(int, char**) { return 0; }

}  // namespace vorna
