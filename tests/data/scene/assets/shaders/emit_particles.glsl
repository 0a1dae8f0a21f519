// Test emission: emitter 0 places emit_count_1 particles, emitter 2 the next emit_count_2.
#ifdef compute
layout(local_size_x = 256) in;
layout(std430) buffer position_buffer { vec4 positions[]; };
layout(std430) buffer velocity_buffer { vec4 velocities[]; };
layout(std430) readonly buffer emitter_buffer { vec4 emitters[]; };
uniform int first_to_emit;
uniform int emit_count_1;
uniform int emit_count_2;
uniform int total_particles;
uniform float time;
void main() {
    int n = int(gl_GlobalInvocationID.x);
    if (n >= emit_count_1 + emit_count_2) return;
    int slot = (first_to_emit + n) % total_particles;
    vec4 emitter = n < emit_count_1 ? emitters[0] : emitters[2];
    positions[slot] = vec4(emitter.xyz + velocities[slot].xyz * emitter.w * 0.01, time);
}
#endif
