#include "tools/gateway-peer/peer_statuses.h"

#include <utility>

namespace qo::peer {

std::string StatusText(int status) {
    static const std::pair<int, const char*> kTexts[] = {
        {100, "Rozpoczęto sesję przesyłania plików"},
        {101, "Odebrano dokument, ponów jego przesłanie"},
        {102, "Proszę o ponowne przesłanie żądania UPO"},
        {200, "Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO"},
        {300, "Brak dokumentu"},
        {301, "Dokument w trakcie przetwarzania, sprawdź wynik następnej weryfikacji dokumentu"},
        {302, "Dokument wstępnie przetworzony, sprawdź wynik następnej weryfikacji dokumentu"},
        {303,
         "Dokument w trakcie weryfikacji podpisu, sprawdź wynik następnej weryfikacji dokumentu"},
        {400, "Przetwarzanie dokumentu zakończone błędem"},
        {401, "Weryfikacja negatywna - dokument niezgodny ze schematem xsd"},
        {402, "Brak aktualnego pełnomocnictwa/upoważnienia do podpisywania deklaracji"},
        {403, "Dokument z niepoprawnym podpisem"},
        {404, "Dokument z nieważnym certyfikatem"},
        {405, "Dokument z odwołanym certyfikatem"},
        {406, "Dokument z certyfikatem z nieobsługiwanym dostawcą"},
        {407, "Dokument z certyfikatem z nieprawidłową ścieżką"},
        {408, "Dokument zawiera błędy uniemożliwiające jego przetworzenie"},
        {409, "Dokument zawiera niewłaściwą ilość i/lub rodzaj elementów"},
        {410, "Złożony dokument bez podpisu nie może być korektą"},
        {411,
         "Weryfikacja negatywna - w systemie jest już złożony dokument z takim identyfikatorem "
         "podatkowym"},
        {412, "Weryfikacja negatywna - niezgodność danych autoryzujących z danymi w dokumencie"},
    };
    for (const auto& [code, text] : kTexts)
        if (code == status) return text;
    return "Status " + std::to_string(status);
}

}  // namespace qo::peer
