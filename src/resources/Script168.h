#pragma once

// Script 168 is compiled into scriptreveal (src/system), which calls it directly; nothing
// needs registering any more. Kept so that callers from before still build.
namespace resources {

inline void registerScripts() {}

} // namespace resources
