#pragma once

// A fake owner of a form model for generation tests: value and condition definitions by
// key, answers from tables, and a record of every request and error report.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_unit_state.h"

namespace qo::formmodel::test {

struct ValueRequest {
    std::string Key;
    std::uint16_t Type;
    int Index;
};

struct ConditionRequest {
    std::string Key;
    int Index;
};

struct ErrorReport {
    std::string Name;
    int Index;
    std::vector<std::string> Lines;
};

// Definitions are registered as 'key=key', so a request names the key it was made for.
class FakeFormOwner {
public:
    using ValueFn = std::function<platform::Variant(int n)>;
    using ConditionFn = std::function<bool(int n)>;

    explicit FakeFormOwner(TOrvikXSDXML& model) {
        TXSDUnitState& unit = XSDUnitState();
        unit.ValueDefinitions.Clear();
        unit.ConditionDefinitions.Clear();
        unit.CurrentErrors.clear();
        unit.ReportedErrors.Clear();
        model.OnGetValue = [this](TXSDClass*, const std::string& def, std::uint16_t type, int n,
                                  bool& use, Variant& value) {
            ValueRequests.push_back({def, type, n});
            const auto it = FValues.find(def);
            if (it == FValues.end()) {
                if (BuilderRules) use = false;
                return;
            }
            value = it->second(n);
            if (!FNotUsed.empty() && FNotUsed.count(def)) use = false;
            if (BuilderRules) {
                // As the declaration builder answers: the value in the type asked for, and
                // an occurrence without a value is not used.
                if (type != platform::varEmpty && !value.IsNull()) value = value.AsType(type);
                use = !value.IsNull() && !(value.IsString() && value.RawString().empty());
            }
        };
        model.OnGetCondition = [this](TXSDClass*, const std::string& def, int n, bool& use) {
            ConditionRequests.push_back({def, n});
            const auto it = FConditions.find(def);
            if (it != FConditions.end()) use = it->second(n);
        };
        model.OnErrors = [this](TXSDClass*, const std::string& name, TXSDClass*, int index,
                                const std::vector<std::string>& lines) {
            Errors.push_back({name, index, lines});
        };
    }
    ~FakeFormOwner() {
        TXSDUnitState& unit = XSDUnitState();
        unit.ValueDefinitions.Clear();
        unit.ConditionDefinitions.Clear();
        unit.CurrentErrors.clear();
        unit.ReportedErrors.Clear();
    }
    FakeFormOwner(const FakeFormOwner&) = delete;
    FakeFormOwner& operator=(const FakeFormOwner&) = delete;

    // A value definition whose request answers Fn (null when none is given).
    void Value(const std::string& key, ValueFn fn = {}) {
        XSDUnitState().ValueDefinitions.Add(key + "=" + key);
        if (fn) FValues[key] = std::move(fn);
    }
    void Value(const std::string& key, const platform::Variant& value) {
        Value(key, [value](int) { return value; });
    }
    // The value request of Key also answers that the occurrence is not used.
    void NotUsed(const std::string& key) { FNotUsed[key] = true; }
    void Condition(const std::string& key, ConditionFn fn) {
        XSDUnitState().ConditionDefinitions.Add(key + "=" + key);
        FConditions[key] = std::move(fn);
    }
    void ConditionAlways(const std::string& key, bool answer) {
        Condition(key, [answer](int) { return answer; });
    }

    // Answers converted to the requested type, and a null answer is "not used".
    bool BuilderRules = false;
    std::vector<ValueRequest> ValueRequests;
    std::vector<ConditionRequest> ConditionRequests;
    std::vector<ErrorReport> Errors;

    // Every reported error line, in order.
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> lines;
        for (const auto& e : Errors) lines.insert(lines.end(), e.Lines.begin(), e.Lines.end());
        return lines;
    }
    // Occurrence numbers of the value requests made for Key.
    std::vector<int> ValueIndexes(const std::string& key) const {
        std::vector<int> out;
        for (const auto& r : ValueRequests)
            if (r.Key == key) out.push_back(r.Index);
        return out;
    }

private:
    std::map<std::string, ValueFn> FValues;
    std::map<std::string, ConditionFn> FConditions;
    std::map<std::string, bool> FNotUsed;
};

// Hand-made model trees. Nodes take the component's handlers, as nodes read from a
// saved model do.
class TreeBuilder {
public:
    explicit TreeBuilder(TOrvikXSDXML& model) : FModel(model) {}

    TXSDElement* Root(const std::string& title, std::uint8_t version = 0,
                      const std::string& space = {}) {
        TXSDElement* root = FModel.NewObject<TXSDElement>();
        Setup(root, nullptr, title, version, space);
        FModel.FDocumentElement = root;
        return root;
    }
    TXSDClass* Element(TXSDClass* parent, const std::string& title, int minOccurs = -1,
                       int maxOccurs = -1, TXSDType type = TXSDType::txsd1type) {
        TXSDClass* node = FModel.NewObject<TXSDClass>();
        Setup(node, parent, title, parent->FVersion, parent->FPrzestrzenNazw);
        node->FName1 = "element";
        node->FMinOccurs = minOccurs;
        node->FMaxOccurs = maxOccurs;
        node->FBaseType = type;
        return node;
    }
    TXSDClass* Sequence(TXSDClass* parent, int index, int minOccurs = -1) {
        return Package(parent, index, minOccurs, false);
    }
    TXSDClass* Choice(TXSDClass* parent, int index, int minOccurs = -1) {
        return Package(parent, index, minOccurs, true);
    }
    TXSDAttribute* Attribute(TXSDClass* owner, const std::string& name, bool required,
                             const platform::Variant& fixed = {}) {
        TXSDAttribute* a = FModel.NewObject<TXSDAttribute>();
        a->FName = name;
        a->FUse = required;
        a->FFixed = fixed;
        a->FType = TXSDType::txsdString;
        owner->FAttributeList.AddObject(name, a);
        return a;
    }

private:
    TXSDClass* Package(TXSDClass* parent, int index, int minOccurs, bool choice) {
        TXSDClass* node = FModel.NewObject<TXSDClass>();
        Setup(node, parent, "", parent->FVersion, parent->FPrzestrzenNazw);
        node->FName1 = "sequence";
        node->FObjectIndex = index;
        node->FMinOccurs = minOccurs;
        node->FIsChoicePackage = choice;
        node->FIsSequencePackage = !choice;
        return node;
    }
    void Setup(TXSDClass* node, TXSDClass* parent, const std::string& title, std::uint8_t version,
               const std::string& space) {
        node->FTitle = title;
        node->FVersion = version;
        node->FPrzestrzenNazw = space;
        node->FOnGetValue = FModel.OnGetValue;
        node->FOnGetCondition = FModel.OnGetCondition;
        node->FOnErrors = FModel.OnErrors;
        if (!parent) return;
        node->FParentElement = parent;
        parent->FChildList.AddObject(title.empty() ? node->Name() : title, node);
    }

    TOrvikXSDXML& FModel;
};

}  // namespace qo::formmodel::test
