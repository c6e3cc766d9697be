#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formmodel/preview/transform_thread.h"
#include "lib/internet_settings.h"
#include "platform/xml_handles.h"

namespace qo::formmodel {

class TPreviewEngine;

// Shows a declaration the way the tax office does: reads the form's identity, finds its
// stylesheet (and schema) in the buffer folder, the read-only folder, the resources or the
// publication folder, optionally validates, and transforms on a worker thread; the result comes
// through OnEndTransform on the window thread. Window thread only.
class TXMLToHTML {
public:
    TXMLToHTML();
    ~TXMLToHTML();
    TXMLToHTML(const TXMLToHTML&) = delete;
    TXMLToHTML& operator=(const TXMLToHTML&) = delete;

    // Loads a declaration (ignored while a previous load still runs).
    void SetXML(const std::string& Value);
    // The same, with the schema's path or address given by the caller.
    void SetXMLEx(const std::string& Value, const std::string& xsdFilePathOrURL);
    const std::string& XML() const { return FXML; }

    // Starts the transformation on a worker; empty: the form's own stylesheet.
    void RunTransform(const std::string& xslFilePathOrURL);
    // The same transformation on the calling thread; empty on failure.
    std::string HTML(const std::string& xslFilePathOrURL);
    // Stops everything under way.
    void Cancel();

    int ErrCount() const;
    std::string ErrTx() const;

    lib::TPelmixLIBInternetSettings InternetSettings() const;
    void SetInternetSettings(const lib::TPelmixLIBInternetSettings& value);
    std::string BufferDir() const;
    void SetBufferDir(const std::string& value);
    std::string ReadOnlyDir() const;
    void SetReadOnlyDir(const std::string& value);

    bool MakeJpkUpo = false;
    bool SaveResToFile = false;
    bool RemoveBlancNode = false;
    bool ValidateInData = false;
    bool IgnoreParseErrors = false;
    TEndTransformEvent OnEndTransform;

    const std::string& KodSystemowy() const { return fKodSystemowy; }
    const std::string& WersjaSchemy() const { return fWersjaSchemy; }
    const std::string& KodFormularza() const { return fKodFormularza; }
    const std::string& XsdFileName() const { return xsd_FileName; }
    const std::string& XsdFileName1() const { return xsd_FileName1; }
    const std::string& XslFileName() const { return xsl_FileName; }
    const std::string& XslURL() const { return xsl_URL; }
    const std::string& XsdURL() const { return xsd_URL; }
    const std::string& URLPath() const { return fHref; }
    const std::string& KodUS() const { return fKodUS; }
    const std::vector<std::string>& NsList() const { return FNsList; }
    bool InDataOk() const { return FInDataOk; }
    bool IsConnected() const { return FIsConnected; }

private:
    void LoadXML(const std::string& Value, const std::string& xsdFilePathOrURL);
    bool ReadXML(const std::string& Value);
    bool ReadIdentity();
    void Reset();
    bool Cancelled() const;
    void RefreshFromReadOnly(const std::string& fileName) const;
    bool LookUpAddresses(bool report);
    bool PrepareFiles(const std::string& xslFilePathOrURL);
    bool FindJpkSchema();
    bool Validate();
    bool StylesheetShipped() const;

    std::shared_ptr<TPreviewEngine> FEngine;
    std::string xsl_FileName;
    std::string xsd_FileName;
    std::string xsd_FileName1;
    std::string xsl_URL;
    std::string xsd_URL;
    std::vector<std::string> FNsList;
    std::string FXML;
    platform::XmlDocPtr DocSource;
    std::string fHref;
    std::string fKodFormularza;
    std::string fKodSystemowy;
    std::string fWersjaSchemy;
    std::string fKodUS;
    bool FIsConnected = false;
    bool FInDataOk = false;
    bool FXmlGiven = false;
    bool isWork = false;
    bool isTransforming = false;
    std::string fxslFilePathOrURL;
    std::string fxsdFilePathOrURL;
    std::unique_ptr<TThreadManager> ThreadManager;
};

}  // namespace qo::formmodel
