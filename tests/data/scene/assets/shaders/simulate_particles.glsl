// Test simulation: emitted particles drift along the noise.
#ifdef compute
layout(local_size_x = 256) in;
layout(std430) buffer position_buffer { vec4 positions[]; };
layout(std430) buffer velocity_buffer { vec4 velocities[]; };
uniform sampler3D noise;
uniform float time;
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (positions[i].w < 0.0) return;
    vec3 flow = texture(noise, positions[i].xyz * 0.1 + vec3(time * 0.01)).xyz;
    positions[i].xyz += flow * 0.001;
}
#endif
