// The real JPK_V7M(1) sample through its real style sheet (with the shared style sheets it
// imports and the code lists it reads) on the preview's worker thread, from RunTransform to the
// end event, printed beside xsltproc --nonet of the same files in the same run.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "formmodel/preview/xml_to_html.h"
#include "platform/ui/app.h"
#include "platform/ui/headless.h"
#include "tests/support/test_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The read-only folder the preview finds the style sheets and code lists in.
void ShipStylesheets(const fs::path& readOnly, const fs::path& set) {
    const fs::path templates =
        set / "preview/crd.gov.pl/xml/schematy/dziedzinowe/mf/2020/03/12/eD/DefinicjeSzablony";
    const fs::path types =
        set / "crd.gov.pl/xml/schematy/dziedzinowe/mf/2020/03/11/eD/DefinicjeTypy";
    fs::create_directories(readOnly);
    fs::create_symlink(set / "preview/styl.xsl", readOnly / "JPK_V7M(1)_v1-2E.xsl");
    for (const char* name : {"Posredni_wspolne_v8-0E.xsl", "WspolneSzablonyWizualizacji_v8-0E.xsl"})
        fs::create_symlink(templates / name, readOnly / name);
    for (const char* name : {"KodyUrzedowSkarbowych_v6-0E.xsd", "KodyKrajow_v6-0E.xsd"})
        fs::create_symlink(types / name, readOnly / name);
}

// Runs xsltproc --nonet with the fixture's catalog; true when it succeeded.
bool RunXsltproc(const fs::path& set) {
    const std::string catalog = "XML_CATALOG_FILES=" + (set / "preview/catalog.xml").string();
    const std::string xsl = (set / "preview/styl.xsl").string();
    const std::string xml = (set / "sample.xml").string();
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(catalog.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>("xsltproc"), const_cast<char*>("--nonet"),
                    const_cast<char*>(xsl.c_str()), const_cast<char*>(xml.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xsltproc", &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void BM_PreviewJpkV7M(benchmark::State& state) {
    const auto ministry = qo::test::MinistryDir();
    if (!ministry) {
        state.SkipWithError("ministry fixtures not found beside the project");
        return;
    }
    const fs::path set = *ministry / "JPK_V7M_1";
    const fs::path work =
        fs::temp_directory_path() / ("qo_preview_bench_" + std::to_string(getpid()));
    fs::create_directories(work / "bufor");
    ShipStylesheets(work / "ro", set);

    qo::platform::ui::HeadlessBackend ui;
    std::string html;
    {
        qo::formmodel::TXMLToHTML preview;
        preview.SetBufferDir((work / "bufor").string());
        preview.SetReadOnlyDir((work / "ro").string());
        preview.MakeJpkUpo = true;
        preview.SetXML(ReadText(set / "sample.xml"));
        int ended = 0;
        preview.OnEndTransform = [&](void*, const std::string& out, const std::string&, int) {
            html = out;
            ++ended;
        };
        double componentMs = 0;
        for (auto _ : state) {
            const int before = ended;
            const auto start = Clock::now();
            preview.RunTransform("");
            qo::platform::ui::App().Dispatch().WaitUntil([&] { return ended > before; }, 60000);
            componentMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        componentMs /= static_cast<double>(state.iterations());

        double xsltprocMs = 0;
        const int runs =
            static_cast<int>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        bool ok = true;
        for (int i = 0; i < runs && ok; ++i) {
            const auto start = Clock::now();
            ok = RunXsltproc(set);
            xsltprocMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        xsltprocMs /= runs;
        if (!ok) {
            state.SkipWithError("xsltproc --nonet failed (is xsltproc installed?)");
        } else {
            state.counters["component_ms"] = componentMs;
            state.counters["xsltproc_ms"] = xsltprocMs;
            state.counters["ratio"] = componentMs / xsltprocMs;
            std::printf("preview %.2f ms, xsltproc --nonet %.2f ms, ratio %.2f (HTML %zu bytes)\n",
                        componentMs, xsltprocMs, componentMs / xsltprocMs, html.size());
        }
    }
    std::error_code ec;
    fs::remove_all(work, ec);
}
BENCHMARK(BM_PreviewJpkV7M)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
