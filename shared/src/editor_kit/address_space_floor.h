// Whether the process's address-space limit (ulimit -v) leaves the toolkit room to start. Below
// a certain size the toolkit does not fail cleanly: its threads cannot get their stacks, and its
// own allocations fail in code that ends the process (an exception through its threads, a write
// through a null reservation in its script engine). The toolkit and the software OpenGL driver
// start threads per processor, each with a stack, so the floor grows with the number of
// processors the process may run on.
#pragma once

#include <expected>
#include <string>

namespace editor_kit {

// [any thread] Nothing when there is no limit or it is at least the floor for the processors
// this thread may run on; otherwise why the editor window is not tried.
std::expected<void, std::string> toolkit_address_space_fits();

}  // namespace editor_kit
