// Built with CANNY_PLAIN_PASS, every entry point runs the plain pass, stage by
// stage over the described planes (edge/reference): the fallback, and the
// oracle the fast pass is held to.
#pragma once

namespace Edge {

#ifdef CANNY_PLAIN_PASS
inline constexpr bool PlainPass = true;
#else
inline constexpr bool PlainPass = false;
#endif

} // namespace Edge
