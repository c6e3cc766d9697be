#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "include/QendroOrvikLib.h"

namespace qo::library {

class TQendrul3_Form;
class TSelectFormulToSend_Form;
class THTMLBrowserIntf;
class TQendroOrvikLibMainExIntf;

// The library-wide state of a run and the interface objects.
struct TLibState {
    TLibState();
    ~TLibState();
    TQendroOrvikLibMainExIntf* LibMainIntf = nullptr;  // not counted
    THTMLBrowserIntf* HTMLBrowser = nullptr;           // counted until unload
    std::uint16_t StatusTestValue = 0;
    bool StandAloneMode = false;
    std::unique_ptr<TSelectFormulToSend_Form> SelectFormulToSend_Form;
    std::unique_ptr<TQendrul3_Form> Qendrul3_Form;
};
TLibState& Lib();

// The preparation step that most exports begin with.
void PrepareRun();

// The work of the exports, in UTF-8; each may raise, the export shells catch.
void DoClear();
bool DoAddData(const std::string& FormulData);
bool DoAddDigX(const std::string& DigXName, const std::string& DigXData);
bool DoSetUPOPrint(IQendroOrvikLibUPOPrint* UPOPrint);
bool DoSetGetKwotaPop(IQendroOrvikLibGetKwotaPop* GetKwotaPop);
bool DoSetOnSaveData(IQendroOrvikLibOnSaveData* OnSaveData);
bool DoGetData(const std::string& ID, std::string& Data, bool zip);

struct TCreateSettings {
    bool Send = false;
    bool ShowRaport = false;
    bool UseAuthenticationData = true;
    std::string AuthenticationData;
    bool TestMode = false;
    IProgressbarEvent* Progress = nullptr;
};
bool DoCreateXML(const std::string& ID, std::string& XML, std::string& Raport,
                 const TCreateSettings& Settings);
std::uint16_t DoSetStatusTest(std::uint16_t Value);
std::int32_t DoIsAutenticationData(const std::string& ID, std::string& Caption);
bool DoShowWizard(QO_HWND Parent, bool UseAuthenticationData, const std::string& AuthenticationData,
                  bool DefaultTestMode, bool* KoniecznyZapisDanych);
void DoRaportShowModal(bool Modal);
bool DoReadStatus(QO_HWND Parent, const std::string& IdRef, std::string& Report,
                  std::int32_t& StatusNo, std::string& Text, bool Test, bool NoReport);

// A definition's text with its XML declaration naming UTF-8, whatever it named before.
std::string DefinitionAsUtf8(const std::string& Text);

}  // namespace qo::library
