#include "formmodel/xsd/xsd_unit_state.h"

namespace qo::formmodel {

TXSDUnitState& XSDUnitState() {
    static TXSDUnitState state;
    return state;
}

}  // namespace qo::formmodel
