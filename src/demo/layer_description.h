// A layer's description: the text file "<path>.layer" beside its mesh that
// says what the layer is besides its mesh and poses, one setting a line:
//   sampler SAMPLER                 the sampler of the layer's own picture
//   picture UNIFORM FILE [SAMPLER]  another picture, read by the shader's UNIFORM
//   bloom                           the layer also writes "out_bloom"
//   cull none | back                whether back faces are left out
// '#' starts a comment. A missing file describes a plain layer. A bad line
// is said with the file and line; when it concerns a picture, that picture
// is the fallback one. No GL here.
#pragma once

#include <string>
#include <vector>

#include "graph/image.h"

// Shared sampler index by its name ("nearest", "anisotropic", ...); -1 for another word.
int sampler_by_name(const std::string& name);

// One picture of a description, in file order.
struct DescribedPicture {
    std::string uniform;  // the sampler2D the shader reads it by
    std::string file;     // asset path; empty when its line was bad: the fallback picture
    int sampler = anisotropic;
    int line = 0;         // the line that gives it
};

struct LayerDescription {
    int sampler = anisotropic;  // of the layer's own picture
    bool own_fallback = false;  // the sampler line was bad: the own picture is the fallback
    std::vector<DescribedPicture> pictures;
    bool bloom = false;
    bool cull = true;
    int sampler_line = 0;       // the line of the sampler setting; 0 when none
};

// "<path>.layer".
std::string layer_description_file(const std::string& path);

// Reads the description file (an asset path). One message for each bad line
// goes to problems: "Layer description '<file>' line <n>: <what>". A file
// that cannot be opened is a plain layer, without a message.
LayerDescription read_layer_description(const std::string& file, std::vector<std::string>& problems);
