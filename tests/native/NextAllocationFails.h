// Makes the next allocation through the non-throwing operator new fail, the form the
// engine's growable arrays use, so that a test can show how an owner reports a lack of
// memory. Only that one allocation fails; the next ones succeed again.
#pragma once

namespace Vorn {

void FailNextAllocation();

} // namespace Vorn
