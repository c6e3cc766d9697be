#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formmodel/formset/zestaw_formularzy.h"
#include "lib/fast_mem_ini_file.h"
#include "platform/string_list.h"

namespace qo::library {

class TSelectFormulToSend_Form;

// The hidden data holder of a run: the form set received from the host and the data file,
// one section per main form holding its send log, from which the host takes its data back.
class TQendrul3_Form {
public:
    // In stand-alone mode the form data and the data file come from the host's command line.
    explicit TQendrul3_Form(bool StandAlone);
    // The same start with the host's arguments and the machine-wide application-data folder
    // given, instead of read from the running process.
    TQendrul3_Form(bool StandAlone, const std::vector<std::string>& Arguments,
                   const std::string& CommonAppDataDir);
    ~TQendrul3_Form();
    TQendrul3_Form(const TQendrul3_Form&) = delete;
    TQendrul3_Form& operator=(const TQendrul3_Form&) = delete;

    void WczytajDane(const platform::StringList& S);
    void WczytajDane(std::string_view Text);
    // Copies the stored entries (type, states, references, time, data, zip flag) of each main
    // form's section in the form data text into the data file.
    void AddStoredData(std::string_view Text);
    // Connects the holder to the send window once per run and gives it the forms.
    void WypelnijOknoWysylki(TSelectFormulToSend_Form& Window);
    void SaveData(const std::string& TypeID, const std::string& ID, const std::string& AData,
                  const std::string& AStates, const std::string& ANrRefs);
    void LoadData(const std::string& ID, std::string& AData);
    void DataChanged();

    std::unique_ptr<formmodel::TZestawFormularzy> zestaw;
    std::unique_ptr<lib::TFastMemIniFile> dataFile;
    std::unique_ptr<lib::TFastMemIniFile> paramFile;

    // The stand-alone start ended the application (the person cancelled the file choice).
    bool TerminateRequested() const { return FTerminate; }

private:
    void FormCreate(const std::vector<std::string>& Arguments, const std::string& CommonAppDataDir);

    bool FStandAlone;
    bool FTerminate = false;
};

// The compressed form of a log text: UTF-8 signature and text in one zlib stream, as
// upper-case hexadecimal digits; and back (either letter case). Text without the signature
// decompresses as Windows-1250. A damaged stream raises, or with Damaged given sets it and
// gives the text read up to the damage.
std::string ZipHexEncode(const std::string& Text);
std::string ZipHexDecode(const std::string& Hex, bool* Damaged = nullptr);
// Line breaks of a plain stored log written as character references, so that the data file
// keeps one line per entry; and back. A reference already in the text is escaped ("&#38;").
std::string EncodeLineBreaks(const std::string& Text);
std::string DecodeLineBreaks(const std::string& Text);
// The log of a damaged store: the rows read whole whose references match the stored reference
// list, and for every other reference a row with only its reference and stored state.
std::string RepairedLog(const std::string& Recovered, const std::string& IdRefs,
                        const std::string& States);

// The parameter file of stand-alone mode, created readable by its owner only.
std::string ParamFileName();
std::string ParamFileName(const std::string& CommonAppDataDir);

}  // namespace qo::library
