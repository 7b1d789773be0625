#pragma once

// The toolkit's own texts (the print dialog, the preview's toolbar, the
// question before a file is replaced) in Spanish, from the translations
// installed with the toolkit on the machine.

class QCoreApplication;
class QTranslator;

namespace kv {

// Loads the Spanish translations and installs them in `app`; the translator
// belongs to `app`. Nothing when the machine has none: the texts then stay
// as the toolkit has them.
QTranslator* installToolkitTranslations(QCoreApplication& app);

} // namespace kv
