#pragma once

#include <utility>

namespace zavoriz {

// Calls a handler that a host handed to a view, on copies of the handler and of its arguments.
// A host often answers a handler by handing the view new inputs, which replaces (and destroys)
// the handler that is still running and the input values its arguments may refer to; the
// copies live until the call returns. An empty handler is not called.
//
//   callHandler(m_inputs.onRemove, m_inputs.graphVariable);
template <typename Handler, typename... Args> void callHandler(const Handler &handler, Args... args)
{
    if (!handler)
        return;
    const Handler running = handler;
    running(std::move(args)...);
}

}  // namespace zavoriz
