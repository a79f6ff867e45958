#include "scripting/hooks.h"

#include "scripting/interpreter.h"

#include <array>

namespace scripting {
namespace {
std::array<convert::Ref, 5> hooks;
convert::Ref& slot(Hook hook) { return hooks[static_cast<size_t>(hook)]; }
}  // namespace

PyObject* set_hook(Hook hook, PyObject* code) {
  slot(hook) = code && PyCode_Check(code) && runnable(code) ? convert::Ref::borrow(code) : convert::Ref();
  return convert::none();
}

void run_hook(Hook hook) {
  // Held locally so that a hook replacing itself keeps its running code alive.
  convert::Ref code = slot(hook);
  if (code) evaluate(code.get());
}

void release_hooks() {
  for (convert::Ref& h : hooks) h = convert::Ref();
}

}  // namespace scripting
