#include "tools/qoforms/form_set_printer.h"

#include <string>
#include <string_view>

namespace qo::tools {

namespace {

using formmodel::TDataType;
using formmodel::TFormulData;
using formmodel::TFormulField;
using formmodel::TZestawFormularzy;

std::string_view TypeName(TDataType type) {
    switch (type) {
        case TDataType::dt_Text:
            return "tekst";
        case TDataType::dt_Currency:
            return "kwota";
        case TDataType::dt_Percent:
            return "procent";
        case TDataType::dt_Number:
            return "numer";
        case TDataType::dt_Date:
            return "data";
        case TDataType::dt_Float:
            return "liczba";
        case TDataType::dt_Bits:
            return "bity";
        case TDataType::dt_Boolean:
            return "logiczne";
        case TDataType::dt_Unknown:
            break;
    }
    return "nieznany";
}

// A value in quotes, its line breaks and tabs written as escapes so that it stays on one line.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

std::string OrNone(const std::string& text) { return text.empty() ? "-" : text; }

int Position(const TZestawFormularzy& set, const TFormulData* form) {
    for (int i = 0; i < set.Count(); ++i) {
        if (set.Items(i) == form) return i + 1;
    }
    return 0;
}

std::string FormRef(const TZestawFormularzy& set, const TFormulData& form) {
    return "#" + std::to_string(Position(set, &form)) + " " + form.ProjectSymbol() + " (ID " +
           OrNone(form.ID()) + ", alias " + OrNone(form.AliasSymbol()) + ")";
}

void PrintField(std::ostream& out, const TFormulField& field) {
    out << "      P" << field.Symbol();
    for (std::size_t n = field.Symbol().size() + 1; n < 6; ++n) out << ' ';
    out << ' ' << TypeName(field.DataType());
    for (std::size_t n = TypeName(field.DataType()).size(); n < 8; ++n) out << ' ';
    if (field.Value().IsEmpty()) {
        out << " (brak wartości)";
    } else {
        out << ' ' << Quoted(field.AsString());
    }
    if (field.ExistValueVisible()) out << "  widoczne: " << Quoted(field.ValueVisible());
    if (field.DataType() == TDataType::dt_Bits) {
        const formmodel::TBits bits = field.AsBits();
        out << "  bity:";
        if (bits.none()) out << " brak";
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (bits.test(i)) out << ' ' << i;
        }
    }
    out << '\n';
}

void PrintForm(std::ostream& out, const TZestawFormularzy& set, int index) {
    const TFormulData& form = *set.Items(index);
    const bool main = form.MainDataCount() == 0 && form.MDID().empty();
    out << '#' << index + 1 << ' ' << form.ShortCaption() << '\n';
    out << "   rodzaj: "
        << (form.MDID().empty() ? "formularz główny" : "załącznik (MDID " + form.MDID() + ")")
        << '\n';
    out << "   symbol: " << OrNone(form.ProjectSymbol())
        << ", alias: " << OrNone(form.AliasSymbol()) << ", ID: " << OrNone(form.ID())
        << ", typ: " << OrNone(form.TypeID()) << '\n';
    out << "   definicja DIGX: " << OrNone(form.DigXName())
        << ", wariant zbiorczy: " << OrNone(form.DigXNameZ())
        << ", pakiet: " << OrNone(form.PackID()) << '\n';
    out << "   korekta: " << (form.Korekta() ? "tak" : "nie") << '\n';
    if (form.MainDataCount() > 0) {
        out << "   formularz główny:";
        for (int i = 0; i < form.MainDataCount(); ++i) {
            out << (i ? ", " : " ") << FormRef(set, *form.GetMainData(i));
        }
        out << '\n';
    } else if (!main) {
        out << "   formularz główny: brak formularza o ID " << form.MDID() << '\n';
    }
    if (form.SubDataCount() > 0) {
        out << "   załączniki:";
        for (int i = 0; i < form.SubDataCount(); ++i) {
            out << (i ? ", " : " ") << FormRef(set, *form.GetSubData(i));
        }
        out << '\n';
    }
    out << "   pola (" << form.FieldCount() << "):\n";
    for (int i = 0; i < form.FieldCount(); ++i) PrintField(out, form.Fields(i));
}

}  // namespace

void PrintFormSet(std::ostream& out, const TZestawFormularzy& set) {
    int mains = 0;
    for (int i = 0; i < set.Count(); ++i) {
        if (set.Items(i)->MDID().empty()) ++mains;
    }
    out << "Formularze: " << set.Count() << " (główne: " << mains
        << ", załączniki: " << set.Count() - mains << ")\n";
    for (int i = 0; i < set.Count(); ++i) {
        out << '\n';
        PrintForm(out, set, i);
    }

    out << "\nPowiązania:\n";
    bool any = false;
    for (int i = 0; i < set.Count(); ++i) {
        const TFormulData& form = *set.Items(i);
        if (form.MDID().empty()) {
            if (form.SubDataCount() == 0) continue;
            out << "   " << FormRef(set, form) << " <-";
            for (int k = 0; k < form.SubDataCount(); ++k) {
                out << (k ? ", " : " ") << FormRef(set, *form.GetSubData(k));
            }
            out << '\n';
            any = true;
        } else if (form.MainDataCount() == 0) {
            out << "   " << FormRef(set, form) << ": brak formularza głównego o ID " << form.MDID()
                << '\n';
            any = true;
        }
    }
    if (!any) out << "   brak\n";
}

}  // namespace qo::tools
