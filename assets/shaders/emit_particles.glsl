// Emits this frame's particles into the ring, one invocation each: the
// first emit_count_1 from emitter 0 (engine exhaust), the next
// emit_count_2 from emitter 2 (sparks). Emitters 0 and 2 give a position
// and a radius; emitters 1 and 3 their base velocity and its random spread.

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

uint hash(uint x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float unit(inout uint seed) {
    seed = hash(seed);
    return float(seed & 0xFFFFFFu) / 16777216.0;
}

vec3 in_sphere(inout uint seed) {
    float z = unit(seed) * 2.0 - 1.0;
    float a = unit(seed) * 6.2831853;
    float r = pow(unit(seed), 1.0 / 3.0);
    return r * vec3(sqrt(1.0 - z * z) * cos(a), sqrt(1.0 - z * z) * sin(a), z);
}

void main() {
    int i = int(gl_GlobalInvocationID.x);
    if (i >= emit_count_1 + emit_count_2) return;
    int slot = (first_to_emit + i) % total_particles;
    int e = i < emit_count_1 ? 0 : 2;
    uint seed = hash(uint(i) * 747796405u + floatBitsToUint(time));
    vec4 where = emitters[e];
    vec4 speed = emitters[e + 1];
    vec3 p = where.xyz + in_sphere(seed) * where.w;
    vec3 v = speed.xyz + in_sphere(seed) * speed.w;
    // Spread births over the last frame so a burst is not one flat sheet.
    float born = max(time - unit(seed) * 0.03, 0.0);
    positions[slot] = vec4(p, float(e / 2) * 1000.0 + born);
    velocities[slot] = vec4(v, born);
}
#endif
