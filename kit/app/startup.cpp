#include "kit/app/startup.h"

#include "kit/dialogs/dialogs.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QProxyStyle>
#include <QToolTip>
#include <QTranslator>

namespace kit {

namespace {

class HintStyle : public QProxyStyle {
public:
    explicit HintStyle(int delayMs) : m_delay(delayMs) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return m_delay;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

private:
    int m_delay;
};

} // namespace

void substituteFonts()
{
    // fontconfig would map these names to a Latin font and Japanese text would
    // fall back glyph by glyph with the wrong metrics.
    const QString gothic = QStringLiteral("IPAGothic");
    const QString pgothic = QStringLiteral("IPAPGothic");
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("ＭＳゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), gothic);
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), pgothic);
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), pgothic);
    QFont::insertSubstitution(QStringLiteral("Tahoma"), pgothic);
    QFont::insertSubstitution(QStringLiteral("System"), gothic);
}

void startUp(QApplication &app, const QString &title)
{
    // Only the error boxes bear the title. Qt's display name is left unset: on
    // X11 it would be appended to every window caption.
    setApplicationTitle(title);

    substituteFonts();
    QFont font(QFont::substitute(QStringLiteral("Tahoma")));
    font.setPixelSize(11);
    QApplication::setFont(font);

    // Japanese button texts ("はい", "いいえ", ...) for message boxes and Qt's
    // own dialogs, whatever the desktop's language.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

void startUp(QApplication &app, const DrillStart &start)
{
    startUp(app, start.title.isEmpty() ? QString() : start.title.toString());
    if (start.hints)
        setHints(app, start.hints->colour, start.hints->delayMs);
}

void setHints(QApplication &app, const QColor &colour, int delayMs)
{
    app.setStyle(new HintStyle(delayMs));
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, colour);
    palette.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(palette);
}

} // namespace kit
