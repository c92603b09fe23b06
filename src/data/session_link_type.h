#pragma once

namespace zavoriz {

// How a planned session was linked to the training session that carried it out; stored in
// session_links.link_type by index (automatic 0, manual 1).
enum class SessionLinkType { Automatic = 0, Manual = 1 };

} // namespace zavoriz
