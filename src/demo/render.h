// Offline rendering: the demo drawn on a fixed frame clock, every frame
// handed to the encoder with the music muxed from the same start, however
// slow the machine.
#pragma once

struct DemoScene;
struct DemoOptions;

// Renders the range of options into options.render_path with a progress
// line on the console; returns the exit code (non-zero when the encoder
// could not start or failed).
int render_offline(DemoScene& scene, const DemoOptions& options);
