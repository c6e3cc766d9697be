/*
 * Builds the XML text of requests to two kinds of document service by joining strings. The request
 * functions first encode or escape their input, then let the signature type pick the operation and
 * one of three envelope builders. A type that matches no UBD case goes to the legacy service. Line
 * breaks and HTTP headers are handled separately, after the envelope exists.
 */
#include "EDeklaracje/soap_requests.h"

#include "EDeklaracje/service_settings.h"
#include "EDeklaracje/zip_routines.h"
#include "formmodel/xml_text_helpers.h"

namespace qo::edeklaracje {

namespace {

// Content goes in unescaped, so callers must pass Base64 or text that is already escaped.
std::string UBDEnvelope(std::string_view Operation, std::string_view Child,
                        std::string_view Content) {
    std::string s = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"";
    s += SOAP12EnvelopeNamespace;
    s += "\" xmlns:ns=\"";
    s += UBDServicesNamespace;
    s += "\"><soap:Header/><soap:Body><ns:";
    s.append(Operation).append("><ns:").append(Child).append(">").append(Content);
    s.append("</ns:").append(Child).append("></ns:").append(Operation);
    s += "></soap:Body></soap:Envelope>";
    return s;
}

// The ns1 namespace and the operation element both come from Operation; for sendDocument the urn
// equals the one SOAPHeaders makes from the action.
std::string LegacyRPCEnvelope(std::string_view Operation, std::string_view Content) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"";
    s += SOAP11EnvelopeNamespace;
    s.append("\" xmlns:ns1=\"urn:").append(Operation);
    s += "\" xmlns:xsd=\"";
    s += XMLSchemaNamespace;
    s += "\" xmlns:xsi=\"";
    s += XMLSchemaInstanceNamespace;
    s += "\" xmlns:SOAP-ENC=\"";
    s += SOAP11EncodingNamespace;
    s += "\" SOAP-ENV:encodingStyle=\"";
    s += SOAP11EncodingNamespace;
    s += "\"><SOAP-ENV:Body><ns1:";
    s.append(Operation).append("><param0 xsi:type=\"xsd:string\">").append(Content);
    s.append("</param0></ns1:").append(Operation).append("></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    return s;
}

std::string LegacyAttachmentEnvelope(std::string_view Attachment, std::string_view Document) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"";
    s += SOAP11EnvelopeNamespace;
    // Here the xsd prefix is bound to the gateway's own schema, not to XML Schema as in
    // LegacyRPCEnvelope.
    s += "\" xmlns:xsd=\"";
    s += GatewayProductionBase;
    s += "/xsd\"><soapenv:Header/><soapenv:Body><xsd:sendDocumentWithAttachment><!--Optional:-->"
         "<xsd:attachment>";
    s.append(Attachment).append("</xsd:attachment><xsd:document>").append(Document);
    s += "</xsd:document></xsd:sendDocumentWithAttachment></soapenv:Body></soapenv:Envelope>";
    return s;
}

}  // namespace

TSOAPRequest SendWithCertRequest(TSignatureType Type, std::string_view Data,
                                 std::string_view Attachment) {
    const std::string payload = EncodeBase64Lines(Data);
    // The UBD types are tested first, so Attachment matters to the legacy branch alone.
    if (Type == stCert_UBD)
        return {true, "", UBDEnvelope("WyslijDokumentPytanie", "Dokument", payload)};
    if (Type == stCertZ_UBD)
        return {true, "", UBDEnvelope("WyslijDokumentZbiorczyPytanie", "Dokument", payload)};
    if (!Attachment.empty())
        return {false, "sendDocumentWithAttachment",
                LegacyAttachmentEnvelope(EncodeBase64Lines(Attachment), payload)};
    return {false, "sendDocument", LegacyRPCEnvelope("sendDocument", payload)};
}

TSOAPRequest SendWithoutCertRequest(TSignatureType Type, std::string_view Data) {
    const std::string payload = EncodeBase64Lines(Data);
    if (Type == stPIT_UBD)
        return {true, "", UBDEnvelope("WyslijNiepodpisanyDokument", "Dokument", payload)};
    if (Type == stPITZ_UBD)
        return {true, "",
                UBDEnvelope("WyslijNiepodpisanyDokumentZbiorczyPytanie", "Dokument", payload)};
    return {false, "sendUnsignDocument", LegacyRPCEnvelope("sendUnsignDocument", payload)};
}

TSOAPRequest StatusRequest(TSignatureType Type, std::string_view NrRef) {
    // The reference number is sent as text, not Base64, so a character such as an ampersand must
    // be escaped before it enters the envelope.
    const std::string ref = formmodel::EscapeXMLText(NrRef);
    if (IsUBDType(Type))
        return {true, "", UBDEnvelope("PobierzUpoPytanie", "NumerReferencyjny", ref)};
    return {false, "requestUPO#requestUPO", LegacyRPCEnvelope("requestUPO", ref)};
}

// CR LF, a lone CR and a lone LF each become one CR LF: "a", LF, "b" is 3 bytes in and 6 out. A
// second run changes nothing.
std::string NormalizeSOAPBody(std::string_view Body) {
    std::string out;
    out.reserve(Body.size() + 2);
    for (std::size_t i = 0; i < Body.size(); ++i) {
        const char c = Body[i];
        if (c == '\r') {
            // Steps over the LF of a pair, which would otherwise give a second break.
            if (i + 1 < Body.size() && Body[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    // A body that already ends in a break gets no extra one; an empty body becomes a single CR LF.
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    return out;
}

std::vector<lib::THTTPHeader> SOAPHeaders(std::string_view Action) {
    return {{"SOAPAction", "\"urn:" + std::string(Action) + "\""},
            {"Content-Type", "text/xml; charset=utf-8"}};
}

}  // namespace qo::edeklaracje
