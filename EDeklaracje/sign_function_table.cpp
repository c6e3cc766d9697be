#include "EDeklaracje/sign_function_table.h"

namespace qo::edeklaracje {

const TSignFunction SignFunctionTable[SignatureTypeCount] = {};

const TCertificateSigning CertificateSigning = {};

}  // namespace qo::edeklaracje
