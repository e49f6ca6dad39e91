// The pictures the benchmark runs on: a generated photographic mosaic and the
// pictures that are hardest for tracing and suppression.
#pragma once

#include "Graphics.h"

#include <string>
#include <vector>

struct TBenchPicture {
    std::string Name;
    std::string Description;
    bool Adversarial = false;
};

// Every picture the benchmark knows, the photograph first.
const std::vector<TBenchPicture>& BenchPictures();

// Makes the named picture at width x height; throws std::invalid_argument for
// an unknown name.
TBitmap MakeBenchPicture(const std::string& name, int width, int height);
