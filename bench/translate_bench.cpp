// What the translated texts cost a frame: every text of the launcher's
// template looked up once, as a frame of the busiest page asks for its texts,
// in English (no catalog: the text itself) and in German and Japanese (the
// shipped catalogs, which gettext maps in on the first lookup and never reads
// again; the first lookup, which reads it, is made before the timing).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "i18n/translate.hpp"

namespace {

const std::filesystem::path kLocale = ZELQUIN_LOCALE_DIR;
const std::filesystem::path kTemplate = ZELQUIN_TEMPLATE;

// The template's single-line msgids (every text of the launcher but the few
// written over several lines).
std::vector<std::string> template_texts() {
    std::vector<std::string> texts;
    std::ifstream in(kTemplate);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("msgid \"", 0) != 0 || line == "msgid \"\"") continue;
        texts.push_back(line.substr(7, line.size() - 8));
    }
    return texts;
}

void frame_of_texts(benchmark::State& state, const char* language) {
    i18n::start_translations(kLocale, language);
    const auto texts = template_texts();
    for (const auto& text : texts)
        benchmark::DoNotOptimize(i18n::tr(text.c_str()));  // catalog read
    for (auto _ : state) {
        for (const auto& text : texts) benchmark::DoNotOptimize(i18n::tr(text.c_str()));
    }
    state.counters["texts"] = static_cast<double>(texts.size());
}

void BM_FrameTexts_English(benchmark::State& state) {
    frame_of_texts(state, "en");
}
void BM_FrameTexts_German(benchmark::State& state) {
    frame_of_texts(state, "de");
}
void BM_FrameTexts_Japanese(benchmark::State& state) {
    frame_of_texts(state, "ja");
}

BENCHMARK(BM_FrameTexts_English);
BENCHMARK(BM_FrameTexts_German);
BENCHMARK(BM_FrameTexts_Japanese);

}  // namespace

BENCHMARK_MAIN();
