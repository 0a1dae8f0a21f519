// The render graph's messages with a fixed unit and line: where each
// prefixed warning or error of nodes, types, images, the texture check and
// shader includes comes from. The numbers are part of the text.
#pragma once

#include "base/log.h"

namespace log_site {
inline constexpr LogSite shader_compile{"node", 79};
inline constexpr LogSite program_link{"node", 104};
inline constexpr LogSite reload_uniform_type{"node", 227};
inline constexpr LogSite instance_count{"node", 406};
inline constexpr LogSite input_buffer_type{"node", 439};
inline constexpr LogSite missing_input{"node", 444};
inline constexpr LogSite missing_output{"node", 481};
inline constexpr LogSite uniform_float{"node", 530};
inline constexpr LogSite uniform_int{"node", 531};
inline constexpr LogSite uniform_vector3{"node", 558};
inline constexpr LogSite uniform_matrix4{"node", 581};
inline constexpr LogSite missing_texture_uniform{"node", 592};
inline constexpr LogSite color_attachment{"types", 165};
inline constexpr LogSite internal_format{"image", 91};
inline constexpr LogSite client_format{"image", 126};
inline constexpr LogSite image_load{"image", 250};
inline constexpr LogSite texture_check{"textures", 0};
inline constexpr LogSite shader_include{"shaders", 0};
}  // namespace log_site
