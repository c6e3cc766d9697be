#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "formmodel/builder/declaration_builder.h"
#include "formmodel/builder/tax_office_libs.h"

namespace qo::formmodel::test {

// A definition without a saved model: version, start script, value and condition entries.
inline std::string MinimalDigx(const std::string& startScript = "", int versionDigx = 27,
                               const std::string& values = "", const std::string& conditions = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DIGX><Info><Version>1</Version>"
           "<VersionDigx>" +
           std::to_string(versionDigx) + "</VersionDigx></Info><SkryptPoczatkowy><![CDATA[" +
           startScript + "]]></SkryptPoczatkowy><Wartosci>" + values + "</Wartosci><Warunki>" +
           conditions + "</Warunki></DIGX>";
}

// A builder prepared for one form whose definition is registered in memory, with directory
// libraries looked for in an empty folder only.
struct PreparedBuilder {
    // Without `prepare` no model is made, as before a generation.
    explicit PreparedBuilder(const std::string& startScript = "", bool prepare = true) {
        builder.SetHostFolder(std::filesystem::path());
        builder.SetTaxOfficeLibraries(&usadr, &upo);
        form.SetProjectSymbol("PIT11");
        form.SetAliasSymbol("PIT-11");
        form.SetShortCaption("PIT-11");
        form.SetDigXName("TEST");
        builder.AddDigX("TEST.DIGX", MinimalDigx(startScript));
        builder.SetMainFormulDataToXML(&form);
        if (!prepare) return;
        EXPECT_TRUE(builder.Prepare(false, true));
        element = builder.XSDXML()->NewObject<TXSDClass>();
        element->SetTitle("P_1");
    }

    // The value of a value definition for the type, and whether it is used.
    platform::Variant Value(const std::string& def, std::uint16_t type, bool* use = nullptr) {
        bool u = false;
        platform::Variant v;
        builder.DoGetValue(element, def, type, 0, u, v);
        if (use) *use = u;
        return v;
    }
    std::string Text(const std::string& def) {
        return platform::VarToStr(Value(def, platform::varString));
    }

    TGlobalRec usadr{{}};
    TUPOLib upo{{}};
    TDataXSDXML builder;
    TFormulData form;
    TXSDClass* element = nullptr;
};

}  // namespace qo::formmodel::test
