/*
 * Turns the XML text of a declaration into an HTML preview. Loading parses the text, reads the
 * form's identity, derives the names of its schema and stylesheet, finds those files or their
 * addresses and, if asked to, validates the data; FInDataOk holds the outcome. A load must
 * therefore succeed before HTML, which transforms on the calling thread, or RunTransform, which
 * starts a worker and reports through an event, can give a preview. Error lines and the cancel
 * flag live in the engine shared with other components, so clearing or cancelling here affects
 * them too.
 */
#include "formmodel/preview/xml_to_html.h"

#include <sstream>
#include <stdexcept>

#include "formmodel/preview/form_identity.h"
#include "formmodel/preview/pretty_print.h"
#include "formmodel/preview/preview_engine.h"
#include "formmodel/preview/preview_files.h"
#include "formmodel/preview/xml_library.h"
#include "formmodel/preview/xslt_transform.h"
#include "platform/clock.h"
#include "platform/net_state.h"

namespace qo::formmodel {

namespace {

// Options that let a damaged declaration through (IgnoreParseErrors).
constexpr int kIgnoreErrorsOptions =
    XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
// Without the recover option a document that is not well formed yields no tree at all. Both sets
// silence libxml2's own messages and turn CDATA sections into plain text nodes.
constexpr int kReadOptions = XML_PARSE_NOCDATA | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

bool Holds(const std::string& text, const char* a, const char* b) {
    return text.find(a) != std::string::npos && text.find(b) != std::string::npos;
}

struct SchemaParserDeleter {
    void operator()(xmlSchemaParserCtxt* p) const noexcept { xmlSchemaFreeParserCtxt(p); }
};

}  // namespace

// The comma expression makes the XML library's set-up run its linking call before the engine is
// joined.
TXMLToHTML::TXMLToHTML()
    : FEngine((EnsureXmlLibrary(), TPreviewEngine::Join())),
      ThreadManager(std::make_unique<TThreadManager>()) {}

TXMLToHTML::~TXMLToHTML() {
    ThreadManager.reset();  // stops and waits for the workers before anything else goes
    DocSource.reset();
}

int TXMLToHTML::ErrCount() const { return FEngine->ErrCount(); }
std::string TXMLToHTML::ErrTx() const { return FEngine->ErrTx(); }

lib::TPelmixLIBInternetSettings TXMLToHTML::InternetSettings() const {
    return FEngine->InternetSettings();
}
void TXMLToHTML::SetInternetSettings(const lib::TPelmixLIBInternetSettings& value) {
    FEngine->SetInternetSettings(value);
}
std::string TXMLToHTML::BufferDir() const { return FEngine->BufferDir(); }
void TXMLToHTML::SetBufferDir(const std::string& value) { FEngine->SetBufferDir(value); }
std::string TXMLToHTML::ReadOnlyDir() const { return FEngine->ReadOnlyDir(); }
void TXMLToHTML::SetReadOnlyDir(const std::string& value) { FEngine->SetReadOnlyDir(value); }

bool TXMLToHTML::Cancelled() const { return FEngine->Cancelled(); }

// Forgets the loaded declaration, after which HTML returns nothing and RunTransform reports
// missing data. The engine's error list is left alone, so callers that want it empty clear it
// themselves.
void TXMLToHTML::Reset() {
    FInDataOk = false;
    FXML.clear();
    xsl_FileName.clear();
    xsl_URL.clear();
    xsd_URL.clear();
    fHref.clear();
    fKodFormularza.clear();
    fKodSystemowy.clear();
    fWersjaSchemy.clear();
    fKodUS.clear();
    fxslFilePathOrURL.clear();
    fxsdFilePathOrURL.clear();
    FNsList.clear();
}

void TXMLToHTML::SetXML(const std::string& Value) { LoadXML(Value, {}); }

void TXMLToHTML::SetXMLEx(const std::string& Value, const std::string& xsdFilePathOrURL) {
    LoadXML(Value, xsdFilePathOrURL);
}

bool TXMLToHTML::ReadIdentity() {
    std::vector<std::string> errors;
    TFormIdentity id = ReadFormIdentity(DocSource.get(), errors);
    if (!Cancelled())
        for (std::string& line : errors) FEngine->AddError(std::move(line));
    // The fields are taken over even when the identity is not complete; the returned flag alone
    // says whether loading may go on.
    FNsList = std::move(id.NsList);
    fHref = std::move(id.Href);
    fKodFormularza = std::move(id.KodFormularza);
    fKodSystemowy = std::move(id.KodSystemowy);
    fWersjaSchemy = std::move(id.WersjaSchemy);
    return id.Ok;
}

bool TXMLToHTML::ReadXML(const std::string& Value) {
    bool ok = false;
    try {
        DocSource.reset();
        {
            TPreviewScope scope;
            // Network access by the parser itself is switched off whichever set of options is
            // chosen.
            const int options =
                (IgnoreParseErrors ? kIgnoreErrorsOptions : kReadOptions) | XML_PARSE_NONET;
            DocSource.reset(xmlReadMemory(Value.data(), static_cast<int>(Value.size()), nullptr,
                                          nullptr, options));
        }
        ok = ReadIdentity();
        if (ok && !Cancelled()) {
            xmlChar* text = nullptr;
            int size = 0;
            xmlDocDumpMemoryEnc(DocSource.get(), &text, &size, "UTF-8");
            // libxml2 allocated the text, so this owner releases it the matching way, even if
            // building the string below throws.
            platform::XmlCharPtr owned(text);
            const std::string dumped =
                owned ? std::string(platform::FromXmlChar(text), static_cast<std::size_t>(size))
                      : std::string();
            if (RemoveBlancNode) {
                // This request names no stylesheet, unlike those built in HTML and in the worker.
                TTransformRequest request;
                request.XML = dumped;
                TransformXml(*FEngine, request, FXML, [this] { return Cancelled(); });
            } else {
                PrettyPrintXML(dumped, FXML);
            }
            // The code is read from the rewritten text, so this has to follow the step that fills
            // FXML.
            if (!FXML.empty()) fKodUS = ReadKodUS(FXML);
        }
        DocSource.reset();
        // Inserted at the top, so that it serves as a heading over the lines ReadIdentity has
        // already added.
        if (!ok)
            FEngine->InsertError(
                "<font color=\"red\">Błąd przetwarzania danych wejściowych!</font><br>");
    } catch (const std::exception& e) {
        DocSource.reset();
        FEngine->InsertError(std::string("<font color=\"red\">Błąd parsera xml:</font><br>") +
                             e.what() + "<br>");
        ok = false;
    }
    // Checked last, so that cancelling wins over a successful read and no half-filled fields
    // remain.
    if (Cancelled()) {
        Reset();
        return false;
    }
    return ok;
}

// Only replaces a copy that is already buffered; a file missing from the buffer is not brought in
// here. Any difference in time triggers the copy, whether the shipped file is newer or older.
void TXMLToHTML::RefreshFromReadOnly(const std::string& fileName) const {
    const std::string readOnly = FEngine->ReadOnlyDir();
    if (readOnly.empty() || fileName.empty()) return;
    const std::string from = readOnly + fileName;
    const std::string to = FEngine->BufferDir() + fileName;
    if (FileExists(from) && FileExists(to) && !SameFileTime(from, to)) CopyKeepingTime(from, to);
}

bool TXMLToHTML::StylesheetShipped() const {
    const std::string readOnly = FEngine->ReadOnlyDir();
    return (!readOnly.empty() && FileExists(readOnly + xsl_FileName)) ||
           StylesheetResourceExists(xsl_FileName);
}

void TXMLToHTML::LoadXML(const std::string& Value, const std::string& xsdFilePathOrURL) {
    // A call that arrives while a load is still running returns without any effect.
    if (isWork) return;
    isWork = true;
    TPreviewScope scope;
    try {
        // The flag left by an earlier Cancel has to go first, or ReadXML would take the new load
        // for a cancelled one.
        FEngine->SetCancelled(false);
        FEngine->ClearErrors();
        // The engine leaves out a position equal to the last one, so without this the first error
        // of a new declaration could lose its position.
        FEngine->ForgetErrorPosition();
        Reset();
        fxsdFilePathOrURL = xsdFilePathOrURL;
        // Lets RunTransform tell "no data given" from "data not usable" in its message.
        FXmlGiven = !Value.empty();
        if (ReadXML(Value)) {
            const TFormFileNames names =
                FormFileNames(fKodFormularza, fKodSystemowy, fWersjaSchemy, platform::Now());
            xsl_FileName = names.xsl_FileName;
            xsd_FileName = names.xsd_FileName;
            xsd_FileName1 = names.xsd_FileName1;
            // Stale buffered copies are replaced before the existence checks below, which look at
            // the buffer.
            RefreshFromReadOnly(xsd_FileName);
            RefreshFromReadOnly(xsl_FileName);
            const std::string buffer = FEngine->BufferDir();
            const bool readOnly = !FEngine->ReadOnlyDir().empty();
            if (ValidateInData) {
                if (FileExists(buffer + xsd_FileName) && FileExists(buffer + xsl_FileName)) {
                    FInDataOk = true;
                } else if (!(readOnly && fKodFormularza.rfind("JPK_", 0) == 0)) {
                    FInDataOk = LookUpAddresses(true);
                } else {
                    // Reached for form codes starting with "JPK_" when a read-only folder is set:
                    // the schema has to be found locally and decides the result.
                    FInDataOk = FindJpkSchema();
                    // Called only to learn the stylesheet's address for later; its result is not
                    // counted, and missing links are not reported.
                    LookUpAddresses(false);
                }
                // A declaration that fails its schema is not shown.
                if (FInDataOk) FInDataOk = Validate();
            } else if (FileExists(buffer + xsl_FileName)) {
                // Without validation the buffered stylesheet alone is enough, and no address has
                // to be looked up.
                FInDataOk = true;
            } else if (MakeJpkUpo) {
                FInDataOk = StylesheetShipped();
                if (!FInDataOk)
                    FEngine->AddError("<strong>Brak wymaganego schematu xsl: " + xsl_FileName +
                                      ".<br></strong>");
            } else {
                FInDataOk = LookUpAddresses(true);
            }
        }
        // Also covers a cancel that came during the lookup or the validation; the lines gathered
        // until then are dropped with the data.
        if (Cancelled()) {
            Reset();
            FEngine->ClearErrors();
        }
    } catch (...) {
        FInDataOk = false;
    }
    isWork = false;
}

bool TXMLToHTML::FindJpkSchema() {
    // For names "a.xsd" and "b.xsd" the order tried is a.xsd, b.xsd, Schemat_a.xsd, Schemat_b.xsd.
    // The buffer is searched for all four before the read-only folder is.
    const std::string names[] = {xsd_FileName, xsd_FileName1, "Schemat_" + xsd_FileName,
                                 "Schemat_" + xsd_FileName1};
    const std::string buffer = FEngine->BufferDir();
    for (const std::string& name : names)
        if (FileExists(buffer + name)) {
            // The name that was found replaces the derived one, because Validate and PrepareFiles
            // build their paths from it.
            xsd_FileName = name;
            return true;
        }
    const std::string readOnly = FEngine->ReadOnlyDir();
    for (const std::string& name : names)
        if (FileExists(readOnly + name) && CopyKeepingTime(readOnly + name, buffer + name)) {
            xsd_FileName = name;
            return true;
        }
    return false;
}

bool TXMLToHTML::LookUpAddresses(bool report) {
    // Ends quietly: neither a missing address nor a missing connection adds an error line here.
    if (fHref.empty() || !platform::InternetConnected()) return false;
    try {
        const std::string address = NormalizeAddress(fHref);
        std::ostringstream page;
        const std::int32_t status = FEngine->Get(address, page, [this] { return Cancelled(); });
        // A transport error gives status 0 and so counts as not connected.
        FIsConnected = status == 200 || status == 202;
        if (!FIsConnected) {
            FEngine->AddError("Błąd połączenia z adresem: " + address + "<br>");
            return false;
        }
        if (!Cancelled()) {
            const TFolderLinks links = FindFolderLinks(page.str(), address);
            xsd_URL = links.xsd_URL;
            xsl_URL = links.xsl_URL;
        }
        const std::string where = "Pod adresem: " + address + "<br>";
        // The flag governs only the lines about missing links; a failed connection is reported
        // either way.
        if (report && xsl_URL.empty())
            FEngine->AddError(where + "nie odnalazłem wymaganego pliku \"styl.xsl\".<br>");
        if (report && ValidateInData && xsd_URL.empty())
            FEngine->AddError(where + "nie odnalazłem wymaganego pliku \"schemat.xsd\".<br>");
        // With validation on, both links are needed: a page offering only the stylesheet gives
        // false, while without validation it gives true.
        return ValidateInData ? !xsl_URL.empty() && !xsd_URL.empty() : !xsl_URL.empty();
    } catch (const std::exception& e) {
        FEngine->AddError(std::string("Exception : ") + e.what() + "<br>");
        return false;
    }
}

// Brings the stylesheet, and with validation on the schema too, into the buffer. A file already
// buffered wins over any address, since downloads run only for missing files.
bool TXMLToHTML::PrepareFiles(const std::string& xslFilePathOrURL) {
    const std::string buffer = FEngine->BufferDir();
    const std::string xslPath = buffer + xsl_FileName;
    const auto cancelled = [this] { return Cancelled(); };
    if (Holds(xslFilePathOrURL, "http", ".xsl"))
        xsl_URL = xslFilePathOrURL;
    else
        TakeGivenFile(xslFilePathOrURL, xslPath);
    // The shipped version may refresh the buffer only when the caller named no stylesheet;
    // otherwise it could overwrite the one just taken.
    if (xslFilePathOrURL.empty()) RefreshFromReadOnly(xsl_FileName);
    if (!FileExists(xslPath) && !xsl_URL.empty()) FEngine->Download(xsl_URL, xslPath, cancelled);
    if (ValidateInData) {
        const std::string xsdPath = buffer + xsd_FileName;
        if (Holds(fxsdFilePathOrURL, "http", ".xsd"))
            xsd_URL = fxsdFilePathOrURL;
        else
            TakeGivenFile(fxsdFilePathOrURL, xsdPath);
        RefreshFromReadOnly(xsd_FileName);
        if (!FileExists(xsdPath) && !xsd_URL.empty())
            FEngine->Download(xsd_URL, xsdPath, cancelled);
        // Download results are not looked at; what counts is that both files are there in the end.
        return FileExists(xslPath) && FileExists(xsdPath);
    }
    // A stylesheet outside the buffer is acceptable in this mode because HTML knows how to fall
    // back to it.
    return FileExists(xslPath) || (MakeJpkUpo && StylesheetShipped());
}

bool TXMLToHTML::Validate() {
    TPreviewScope scope;
    const std::string xsdPath = FEngine->BufferDir() + xsd_FileName;
    // PrepareFiles is called only when the schema is not buffered, and it fails if either the
    // schema or the stylesheet is still missing afterwards.
    if (!FileExists(xsdPath) && !PrepareFiles(fxslFilePathOrURL)) return false;
    std::unique_ptr<xmlSchemaParserCtxt, SchemaParserDeleter> parser(
        xmlSchemaNewParserCtxt(xsdPath.c_str()));
    platform::XmlSchemaPtr schema;
    if (parser) {
        // The collector must be set before parsing, so that faults in the schema itself reach the
        // error list as well.
        xmlSchemaSetParserStructuredErrors(parser.get(), &SchemaErrorCollector, FEngine.get());
        schema.reset(xmlSchemaParse(parser.get()));
    }
    bool valid = false;
    if (!schema) {
        FEngine->AddError("<strong>Błąd odczytu schematu xsd: " + xsd_FileName + ".<br></strong>");
    } else if (platform::XmlDocPtr doc(xmlReadMemory(FXML.data(), static_cast<int>(FXML.size()),
                                                     nullptr, nullptr, XML_PARSE_NONET));
               !doc) {
        FEngine->AddError("<strong>Błąd odczytu danych xml: " + fKodSystemowy + fWersjaSchemy +
                          ".<br></strong>");
    } else {
        // The context refers to both the schema and the document; being declared last, it is freed
        // before them.
        platform::XmlSchemaValidCtxtPtr context(xmlSchemaNewValidCtxt(schema.get()));
        // Starting at -1 makes a context that could not be created count as an internal error and
        // not as valid data.
        int result = -1;
        if (context) {
            xmlSchemaSetValidStructuredErrors(context.get(), &SchemaErrorCollector, FEngine.get());
            result = xmlSchemaValidateDoc(context.get(), doc.get());
        }
        // libxml2 returns 0 for a valid document, a positive code for schema violations and a
        // negative one for an internal failure. The heading goes to the top because the collector
        // has already added the details.
        if (result > 0)
            FEngine->InsertError(
                "<strong><font color=\"red\">Walidacja wykazała błędy.</font><br></strong>");
        else if (result < 0)
            FEngine->AddError("<strong>Błąd walidacji wewnętrznej.<br></strong>");
        valid = result == 0;
    }
    // Comes after the last line has been added, so that the paragraph encloses the whole list.
    FEngine->WrapErrors();
    return valid;
}

void TXMLToHTML::RunTransform(const std::string& xslFilePathOrURL) {
    if (!FInDataOk) {
        if (FEngine->ErrCount() == 0)
            FEngine->AddError(FXmlGiven
                                  ? "Nieprawidłowe dane xml do wykonania transformacji xslt.<br>"
                                  : "Brak danych xml do wykonania transformacji xslt.<br>");
        // With no usable data no thread is started: the event runs directly on the caller's
        // thread, with the error text standing in for the HTML as well.
        if (OnEndTransform) {
            const std::string text = FEngine->ErrTx();
            OnEndTransform(this, text, text, FEngine->ErrCount());
        }
        FEngine->ClearErrors();
        return;
    }
    fxslFilePathOrURL = xslFilePathOrURL;
    FEngine->ClearErrors();
    // Earlier workers are told to stop so that an outdated result does not arrive after the new
    // one. The call does not wait for them.
    ThreadManager->TerminateThreads();
    // The worker gets copies, so a later load or a changed setting on the component does not reach
    // a run already under way.
    TTransformThreadParams params;
    params.EndTransformEvent = OnEndTransform;
    params.XML = FXML;
    params.xsl_FileName = xsl_FileName;
    params.xsl_URL = xsl_URL;
    params.Href = fHref;
    params.UserxslFilePathOrURL = xslFilePathOrURL;
    params.SaveResToFile = SaveResToFile;
    params.MakeJpkUpo = MakeJpkUpo;
    TTransformThread::Start(ThreadManager.get(), FEngine, std::move(params));
}

std::string TXMLToHTML::HTML(const std::string& xslFilePathOrURL) {
    std::string out;
    // A nested call, or one without a successful load, gets an empty string; no error line is
    // added for it.
    if (isTransforming || !FInDataOk) return out;
    isTransforming = true;
    TPreviewScope scope;
    try {
        if (PrepareFiles(xslFilePathOrURL)) {
            TTransformRequest request;
            request.XML = FXML;
            request.SaveResToFile = SaveResToFile;
            request.XslPath = FEngine->BufferDir() + xsl_FileName;
            // The order follows StylesheetShipped: the read-only folder first, then the built-in
            // text, which is passed directly because it has no path.
            if (!FileExists(request.XslPath) && MakeJpkUpo) {
                const std::string shipped = FEngine->ReadOnlyDir() + xsl_FileName;
                if (FileExists(shipped))
                    request.XslPath = shipped;
                else
                    request.XslText = StylesheetResource(xsl_FileName);
            }
            TransformXml(*FEngine, request, out, [this] { return Cancelled(); });
        }
    } catch (...) {
        // Output written before the exception is dropped, so the caller never receives half a
        // page.
        out.clear();
    }
    isTransforming = false;
    return out;
}

void TXMLToHTML::Cancel() {
    // The flag stays set until the next load clears it, so work still running sees it at its next
    // check.
    FEngine->SetCancelled(true);
    ThreadManager->TerminateThreads();
    Reset();
    // The lines gathered so far are removed first, leaving the cancel message in their place.
    FEngine->ClearErrors();
    FEngine->AddError("Anulowano generowanie podglądu dokumentu.<br>");
}

}  // namespace qo::formmodel
