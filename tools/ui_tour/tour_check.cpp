// ui_tour_check: looks at what a tour run left in its folder. Every required step
// must have its picture; every other step its picture or a "skipped" line in the
// tour's notes. Each picture must be a PNG of the window's size that is not blank
// (many colours, real contrast).
//     ui_tour_check --dir=DIR --size=WxH
#include <stb/stb_image.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ui_tour.h"

namespace {

// What is kept of an image once its pixels are freed: enough to judge its size and whether it is
// blank.
struct Picture {
    int width = 0, height = 0;
    int colours = 0;    // distinct colours at 5 bits per channel
    double spread = 0;  // standard deviation of the luminance, 0..255
};

// Returns false, with out untouched, when the file is missing or can't be decoded. The last
// argument of stbi_load asks for three channels whatever the file holds, which is why the loop
// below steps by 3 bytes.
bool read_picture(const std::string& path, Picture& out) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!px) return false;
    std::set<int> colours;
    double sum = 0, sum2 = 0;
    const size_t count = size_t(w) * size_t(h);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = px + i * 3;
        // Dropping the low 3 bits merges near shades: 200 and 207 both become 25. The three 5-bit
        // values are packed into one int, so white is 32767 and the set can't grow past 32768
        // entries.
        colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
        const double y = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        sum += y;
        sum2 += y * y;
    }
    stbi_image_free(px);
    const double mean = sum / double(count);
    // Variance is the mean of the squares minus the square of the mean. Half black and half white
    // gives 32512.5 - 16256.25, so a spread of 127.5. On a flat picture rounding can push the
    // difference just below zero, and the max keeps sqrt from returning NaN.
    out = {w, h, int(colours.size()), std::sqrt(std::max(0.0, sum2 / double(count) - mean * mean))};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    int width = 0, height = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.starts_with("--dir="))
            dir = a.substr(6);
        else if (std::sscanf(a.c_str(), "--size=%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "usage: ui_tour_check --dir=DIR --size=WxH\n");
            return 2;
        }
    }
    if (dir.empty() || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: ui_tour_check --dir=DIR --size=WxH\n");
        return 2;
    }

    std::set<std::string> skipped;
    std::ifstream notes(dir + "/tour.txt");
    if (!notes) {
        std::fprintf(stderr, "FAIL: no %s/tour.txt: the tour did not finish\n", dir.c_str());
        return 1;
    }
    // The name runs from after "skipped " to the first colon: in "skipped 20_game: ..." the colon
    // is at 15, so 7 characters are taken, "20_game".
    for (std::string line; std::getline(notes, line);)
        if (line.starts_with("skipped ")) skipped.insert(line.substr(8, line.find(':') - 8));

    int failures = 0, pictures = 0;
    for (const UiTour::Step& step : UiTour::plan()) {
        const std::string path = dir + "/" + step.name + ".png";
        Picture pic;
        // The picture is tried first, so a step that has one is judged by it even if the notes
        // call it skipped. A required step without a picture fails whatever the notes say.
        if (!read_picture(path, pic)) {
            if (!step.required && skipped.count(step.name)) {
                std::printf("skipped  %s\n", step.name.c_str());
                continue;
            }
            std::printf("FAIL     %s: no picture\n", step.name.c_str());
            ++failures;
            continue;
        }
        ++pictures;
        // One fault is reported per picture, the size before blankness. Both limits must be met:
        // 200 colours with a spread of 4 still counts as blank.
        std::string fault;
        if (pic.width != width || pic.height != height)
            fault = "size " + std::to_string(pic.width) + "x" + std::to_string(pic.height);
        else if (pic.colours < 64 || pic.spread < 6.0)
            fault = "blank (" + std::to_string(pic.colours) + " colours)";
        if (!fault.empty()) {
            std::printf("FAIL     %s: %s\n", step.name.c_str(), fault.c_str());
            ++failures;
        } else {
            std::printf("ok       %s (%d colours, contrast %.0f)\n", step.name.c_str(), pic.colours,
                        pic.spread);
        }
    }
    std::printf("%d pictures checked, %d failures\n", pictures, failures);
    return failures == 0 ? 0 : 1;
}
