/*
 * Runs the signing functions and FillAuthorizationBlock on authorization data written as
 * name=value lines and compares the resulting text. Fields turns the lines into a list, and Sign
 * passes it with a declaration to the entry of SignFunctionTable chosen by signature type. The
 * types stPIT_EDEK and stMPO_EDEK put a block of data inside the declaration, while stPIT_UBD and
 * stPITZ_UBD wrap the whole declaration, Base64-encoded and with its MD5, in an outer document. A
 * failed call must give false and empty text.
 */
#include "EDeklaracje/authorization_data.h"

#include <gtest/gtest.h>

#include "EDeklaracje/sign_function_table.h"
#include "EDeklaracje/zip_routines.h"
#include "formmodel/builder/export_values.h"
#include "lib/packed_string.h"
#include "platform/string_list.h"
#include "platform/xml_handles.h"
#include "tests/support/base64_lines.h"
#include "tests/support/test_paths.h"

namespace qo::edeklaracje {
namespace {

// Kept as a std::string so that the expected tags below can be joined with +.
const std::string kNs(formmodel::kAuthorizationNamespace);

// Expects one name=value pair per line, separated by \n; the names carry their prefix, as in
// podp:NIP.
platform::StringList Fields(const std::string& lines) {
    platform::StringList list;
    list.SetText(lines);
    return list;
}

// Calls the table entry for `type` and returns the signed text whether or not the call succeeded,
// so a test that cares about success has to pass `ok`.
std::string Sign(TSignatureType type, const std::string& data, const std::string& fields,
                 bool* ok = nullptr) {
    const platform::StringList list = Fields(fields);
    // Both outputs start with a value no function would write, so one that returns without setting
    // them is noticed.
    std::string signedData = "stale", attachment = "stale";
    const bool result =
        SignFunctionTable[type](data, {}, type, nullptr, &list, attachment, signedData);
    if (ok) *ok = result;
    // The attachment has to be emptied by each call made here, failed ones included.
    EXPECT_EQ(attachment, "");
    return signedData;
}

// Compares the whole block as text, so the order of elements counts as well as their values.
TEST(AuthorizationBlock, FieldRulesByType) {
    struct Case {
        const char* name;
        TSignatureType type;
        std::string fields;
        std::string children;  // the block's content
    };
    // An empty PESEL counts as absent and lets NIP in, a missing name or date leaves no element,
    // but a missing Kwota becomes 0.00. A Kwota that reads as a number with a dot gets two
    // decimals: 1234.5 gives 1234.50 and " -1.5e2" gives -150.00. With a comma, as in 12,5, it is
    // copied unchanged. In the VAP block 1000.49 is rounded to 1000 and 230,5 stays as written.
    const Case cases[] = {
        {"PESEL wins over NIP", stPIT_EDEK,
         "podp:PESEL=80010111110\npodp:NIP=1234563218\npodp:ImiePierwsze=JAN\npodp:Nazwisko=KOWAL"
         "\npodp:DataUrodzenia=1980-01-01\npodp:Kwota=1234.5",
         "<podp:PESEL>80010111110</podp:PESEL><podp:ImiePierwsze>JAN</podp:ImiePierwsze>"
         "<podp:Nazwisko>KOWAL</podp:Nazwisko><podp:DataUrodzenia>1980-01-01</podp:DataUrodzenia>"
         "<podp:Kwota>1234.50</podp:Kwota>"},
        {"NIP without PESEL, amount missing, no birth date", stPIT_EDEK,
         "podp:PESEL=\npodp:NIP=1234563218\npodp:ImiePierwsze=JAN\npodp:Nazwisko=KOWAL",
         "<podp:NIP>1234563218</podp:NIP><podp:ImiePierwsze>JAN</podp:ImiePierwsze>"
         "<podp:Nazwisko>KOWAL</podp:Nazwisko><podp:Kwota>0.00</podp:Kwota>"},
        {"amount with a comma stays", stPIT_EDEK, "podp:NIP=1234563218\npodp:Kwota=12,5",
         "<podp:NIP>1234563218</podp:NIP><podp:Kwota>12,5</podp:Kwota>"},
        {"amount with an exponent", stPIT_EDEK, "podp:NIP=1\npodp:Kwota= -1.5e2",
         "<podp:NIP>1</podp:NIP><podp:Kwota>-150.00</podp:Kwota>"},
        {"amount of many digits", stPIT_EDEK, "podp:NIP=1\npodp:Kwota=1e20",
         "<podp:NIP>1</podp:NIP><podp:Kwota>100000000000000000000.00</podp:Kwota>"},
        {"VAP amounts rounded, others raw", stMPO_EDEK,
         "podpis:NumerIdentyfikacyjny=5261040828\npodpis:PodstawaObliczeniaPodatku=1000.49\n"
         "podpis:KwotaPodatku=230,5",
         "<podpis:NumerIdentyfikacyjny>5261040828</podpis:NumerIdentyfikacyjny>"
         "<podpis:PodstawaObliczeniaPodatku>1000</podpis:PodstawaObliczeniaPodatku>"
         "<podpis:KwotaPodatku>230,5</podpis:KwotaPodatku>"},
    };
    for (const Case& c : cases) {
        const std::string block = FillAuthorizationBlock(c.type, Fields(c.fields));
        // The two kinds of block differ in prefix and element name but bind the same namespace,
        // declared once on the opening tag.
        const std::string open = c.type == stPIT_EDEK
                                     ? "<podp:DaneAutoryzujace xmlns:podp=\"" + kNs + "\">"
                                     : "<podpis:DaneAutoryzujaceVAP xmlns:podpis=\"" + kNs + "\">";
        const std::string close =
            c.type == stPIT_EDEK ? "</podp:DaneAutoryzujace>" : "</podpis:DaneAutoryzujaceVAP>";
        EXPECT_EQ(block, open + c.children + close) << c.name;
    }
}

// Checks where the block lands in the declaration and which root elements are accepted.
TEST(AuthorizationBlock, GoesBeforeTheRootsClosingTag) {
    const std::string fields = "podp:NIP=1234563218\npodp:ImiePierwsze=JAN";
    struct Case {
        const char* name;
        TSignatureType type;
        std::string declaration;
        bool ok;
        const char* before;  // the text that follows the block
    };
    // A prefixed root is accepted for stPIT_EDEK, where the block must come before
    // </tns:Deklaracja>, but the same shape is refused for stMPO_EDEK.
    const Case cases[] = {
        {"no prefix", stPIT_EDEK, "<Deklaracja xmlns=\"x\"><P>1</P></Deklaracja>", true,
         "</Deklaracja>"},
        {"tns prefix", stPIT_EDEK,
         "<?xml version=\"1.0\"?><tns:Deklaracja xmlns:tns=\"x\"><P/></tns:Deklaracja>", true,
         "</tns:Deklaracja>"},
        {"no Deklaracja root", stPIT_EDEK, "<Zeznanie><P/></Zeznanie>", false, ""},
        {"VAP without prefix", stMPO_EDEK, "<Deklaracja><P/></Deklaracja>", true, "</Deklaracja>"},
        {"VAP with a prefix fails", stMPO_EDEK, "<tns:Deklaracja><P/></tns:Deklaracja>", false, ""},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const std::string signedData = Sign(c.type, c.declaration, fields, &ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        // A refused declaration must yield no text at all, and the checks on the block's position
        // have nothing to look at then.
        if (!c.ok) {
            EXPECT_EQ(signedData, "") << c.name;
            continue;
        }
        const std::string closeBlock =
            c.type == stPIT_EDEK ? "</podp:DaneAutoryzujace>" : "</podpis:DaneAutoryzujaceVAP>";
        EXPECT_NE(signedData.find(closeBlock + c.before), std::string::npos) << c.name;
        // The result must be exactly as long as the declaration and the block together, so lost
        // characters or an added line break would show. The block is built again from the same
        // fields, which keeps this true for the VAP type too, although the names here start with
        // podp.
        EXPECT_EQ(signedData.size(),
                  c.declaration.size() + FillAuthorizationBlock(c.type, Fields(fields)).size())
            << c.name;
    }
}

TEST(AuthorizationBlock, ValidatesAgainstTheMinistrySchema) {
    QO_REQUIRE_MINISTRY(ministry);
    // Both numbers are given on purpose of the rule above: just PESEL reaches the block, and the
    // schema has to accept that.
    const std::string block = FillAuthorizationBlock(
        stPIT_EDEK, Fields("podp:PESEL=80010111110\npodp:NIP=1234563218\npodp:ImiePierwsze=JAN\n"
                           "podp:Nazwisko=KOWAL\npodp:DataUrodzenia=1980-01-01\npodp:Kwota=5"));
    // Declared before the schema objects so that it catches the errors of parsing the schema as
    // well as those of the validation, and outlives them all.
    platform::XmlErrorCollector errors;
    platform::XmlSchemaParserCtxtPtr parser(
        xmlSchemaNewParserCtxt((ministry / "common" / "sig-2008_v2-0.xsd").c_str()));
    platform::XmlSchemaPtr schema(xmlSchemaParse(parser.get()));
    ASSERT_TRUE(schema) << errors.Text();
    platform::XmlDocPtr doc(platform::ParseXmlMemory(block, errors));
    // The validation context refers to the schema, so it is declared after it and freed before it.
    platform::XmlSchemaValidCtxtPtr valid(xmlSchemaNewValidCtxt(schema.get()));
    // Zero means valid; a positive result is an error code and -1 an internal failure, which is
    // also what a null document gives.
    EXPECT_EQ(xmlSchemaValidateDoc(valid.get(), doc.get()), 0) << errors.Text();
}

TEST(AuthorizationWrapper, DigestIsTheMd5OfTheDecodedDocument) {
    const std::string fields =
        "podp:PESEL=80010111110\npodp:NIP=1234563218\npodp:Nazwisko=KOWAL\n"
        "podp:ImiePierwsze=JAN\npodp:DataUrodzenia=1980-01-01\npodp:Kwota=7";
    // The letter ż takes two bytes in UTF-8, so a change of encoding on the way would alter the
    // decoded bytes.
    const std::string bare = "<Deklaracja><P>ż</P></Deklaracja>";
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + bare;
    struct Case {
        const char* name;
        TSignatureType type;
        std::string declaration;
    };
    const Case cases[] = {
        {"document", stPIT_UBD, bare},
        {"document with its own declaration", stPIT_UBD, declared},
        {"zipped", stPITZ_UBD, bare},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const std::string wrapper = Sign(c.type, c.declaration, fields, &ok);
        EXPECT_TRUE(ok) << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a test of
        // the prefix.
        EXPECT_EQ(wrapper.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PodpisDaneAutoryzujace "
                                "xmlns=\"" +
                                    kNs + "\" xmlns:etd=\"" +
                                    std::string(kTypeDefinitionsNamespace) + "\" xmlns:xsi=",
                                0),
                  0u)
            << c.name;
        // The wrapper makes the namespace its default one, so these names have no prefix. NIP is
        // left out because PESEL is present, and 7 is written as 7.00.
        EXPECT_NE(wrapper.find("<PESEL>80010111110</PESEL><Nazwisko>KOWAL</Nazwisko>"
                               "<ImiePierwsze>JAN</ImiePierwsze><DataUrodzenia>1980-01-01"
                               "</DataUrodzenia><Kwota>7.00</Kwota><FunkcjaSkrotu>MD5"),
                  std::string::npos)
            << c.name;
        // Returns the text between the first <tag> and its closing tag; it finds only elements
        // written without attributes.
        const auto between = [&](const char* tag) {
            const std::string open = std::string("<") + tag + ">";
            const size_t a = wrapper.find(open) + open.size();
            return wrapper.substr(a, wrapper.find(std::string("</") + tag + ">") - a);
        };
        // For the zipped type these are the bytes of the archive, so the digest covers the archive
        // and not the XML inside it. The comparison with ZipXML below needs it to give the same
        // bytes each time for the same text.
        const std::string bytes = test::DecodeBase64Lines(between("Dokument"));
        EXPECT_EQ(between("SkrotDokumentu"), MD5Hex(bytes)) << c.name;
        // One XML declaration in front of the declaration, zipped or not.
        EXPECT_EQ(bytes, c.type == stPITZ_UBD ? ZipXML(declared) : declared) << c.name;
        // The declared document is 72 bytes, which makes 96 Base64 characters, and the encoded
        // text must contain a CRLF.
        EXPECT_NE(between("Dokument").find("\r\n"), std::string::npos) << c.name;
    }
}

TEST(AuthorizationWrapper, TheVapWrapperFails) {
    // Starts as true so that the last check passes only if the call reported its failure.
    bool ok = true;
    EXPECT_EQ(Sign(stMPO_UBD, "<Deklaracja/>", "podpis:KwotaPodatku=1", &ok), "");
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace qo::edeklaracje
