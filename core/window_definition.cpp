#include "core/window_definition.h"

bool IsLoadable(const WindowDefinition& window) {
  const auto& controls = window.controls;
  if (controls.empty() || controls.size() > kMaxControls) return false;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].kind == ControlKind::WebPanel && !controls[i].web) return false;
    if (controls[i].id == window.self_id) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (controls[j].id == controls[i].id) return false;
  }
  return true;
}
