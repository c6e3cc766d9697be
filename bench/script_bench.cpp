// Speed of the form definitions' scripts: every element occurrence of a declaration compiles and
// runs a small unit, so compile-and-run of a one-line value script must stay in microseconds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formmodel/script/pas_interpreter.h"

namespace {

using qo::formmodel::TOrvikPasInterpreter;
using qo::formmodel::TOrvikPasInterpreterArgs;
using qo::platform::Variant;
namespace vt = qo::platform;

void Kwota(Variant& value, TOrvikPasInterpreterArgs& args) {
    value = qo::platform::Currency{args.Values[0].ToInt64() * 10000};
}
void Tekst(Variant& value, TOrvikPasInterpreterArgs& args) {
    value = "  Pole nr " + args.Values[0].ToString() + "  ";
}
void Trim(Variant& value, TOrvikPasInterpreterArgs& args) {
    const std::string& s = args.Values[0].RawString();
    std::size_t b = s.find_first_not_of(' ');
    std::size_t e = s.find_last_not_of(' ');
    value = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
void Pos(Variant& value, TOrvikPasInterpreterArgs& args) {
    std::size_t p = args.Values[1].RawString().find(args.Values[0].RawString());
    value = static_cast<std::int32_t>(p == std::string::npos ? 0 : p + 1);
}

// An interpreter with the functions the scripts below call, the way the builder prepares one.
void Prepare(TOrvikPasInterpreter& interpreter) {
    interpreter.RegisterGlobalFunction("Kwota", vt::varCurrency, {vt::varInteger}, Kwota, nullptr);
    interpreter.RegisterGlobalFunction("Tekst", vt::varString, {vt::varInteger}, Tekst, nullptr);
    interpreter.RegisterGlobalFunction("Trim", vt::varString, {vt::varString}, Trim, nullptr);
    interpreter.RegisterGlobalFunction("Pos", vt::varInteger, {vt::varString, vt::varString}, Pos,
                                       nullptr);
}

void SetScript(TOrvikPasInterpreter& interpreter, const std::vector<std::string>& lines) {
    interpreter.Pas().Clear();
    for (const std::string& line : lines) interpreter.Pas().Add(line);
    interpreter.SetModified(true);
}

void CompileAndRun(benchmark::State& state, const std::vector<std::string>& lines) {
    TOrvikPasInterpreter interpreter;
    Prepare(interpreter);
    Variant result;
    for (auto _ : state) {
        SetScript(interpreter, lines);
        interpreter.Run("Main", result);
        benchmark::DoNotOptimize(result);
    }
    if (!interpreter.Errors().Empty()) state.SkipWithError(interpreter.Errors()[0].c_str());
}

const std::vector<std::string> kOneLine{"function Main:Integer;", "begin", "Result:=1", "end;"};
const std::vector<std::string> kFieldSum{"function Main:Currency;", "begin",
                                         "Result:=Kwota(12)+Kwota(13)+Kwota(14)-Kwota(15)", "end;"};
const std::vector<std::string> kIfStrings{
    "function Main:String;", "begin",
    "if Pos('nr', Tekst(5)) > 0 then Result:=Trim(Tekst(6)) else Result:='brak';", "end;"};
const std::vector<std::string> kVarLoop{"function Main:Double;",
                                        "VAR",
                                        "  i: Integer;",
                                        "  s: Double;",
                                        "begin",
                                        "  for i := 1 to 10 do",
                                        "    s := s + Kwota(i);",
                                        "  Result := s;",
                                        "end;"};

void BM_CompileRunOneLine(benchmark::State& state) { CompileAndRun(state, kOneLine); }
void BM_CompileRunFieldSum(benchmark::State& state) { CompileAndRun(state, kFieldSum); }
void BM_CompileRunIfStrings(benchmark::State& state) { CompileAndRun(state, kIfStrings); }
void BM_CompileRunVarLoop(benchmark::State& state) { CompileAndRun(state, kVarLoop); }

void BM_RunCompiledFieldSum(benchmark::State& state) {
    TOrvikPasInterpreter interpreter;
    Prepare(interpreter);
    SetScript(interpreter, kFieldSum);
    Variant result;
    for (auto _ : state) {
        interpreter.Run("Main", result);
        benchmark::DoNotOptimize(result);
    }
    if (!interpreter.Errors().Empty()) state.SkipWithError(interpreter.Errors()[0].c_str());
}

BENCHMARK(BM_CompileRunOneLine);
BENCHMARK(BM_CompileRunFieldSum);
BENCHMARK(BM_CompileRunIfStrings);
BENCHMARK(BM_CompileRunVarLoop);
BENCHMARK(BM_RunCompiledFieldSum);

}  // namespace

BENCHMARK_MAIN();
