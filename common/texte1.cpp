/*
 * Holds the suite's user texts in four languages and the choice of which one is shown.
 * FillMessageTable writes every row through set, with columns 1 to 4 holding the German, English,
 * Italian and Dutch texts in that order; msg then reads the column named by language. language
 * must be set before each fill, because row 9 copies row 8 of the current column and row 78 takes
 * the log folder of that moment; ChooseStartupLanguage and ChangeLanguage set it and refill.
 * SetManualLetter follows the same language for the manual suffix and the toolkit, and Message79
 * builds the printer-port help with a folder filled in.
 */
#include "common/texte1.h"

#include <algorithm>
#include <cctype>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/windows_language1.h"
#include "platform/env.h"
#include "ui/application.h"

namespace Texte1 {

// Indexed as MessageTable[message][language]; set writes columns 1 to 4 of each row it fills, and
// nothing here writes column 0.
Table MessageTable;
// The column msg reads: 1 German, 2 English, 3 Italian, 4 Dutch. Any value outside 0 to
// kLanguages-1 makes msg return an empty text.
int language = 0;
// Set by SetManualLetter from language to d, e, i or nl.
std::string manualLetter;

namespace {

// Being std::string, CR and CRLF let plain literals be joined with +, as in "a" + CR + CR + "b";
// two literals alone cannot be added.
const std::string CR = "\r";
const std::string CRLF = "\r\n";

// The printer's port writes this file into the working folder; the assistant
// looks for exactly this name, so the text must spell it the same way.
const std::string kJobFile = "Morvane.ps";

// Overwrites columns 1 to 4 of row n, so a second fill replaces each row it set; the strings are
// moved in rather than copied again.
void set(int n, std::string de, std::string en, std::string it, std::string nl) {
    // MessageTable[n] yields the row for n, and row[1] to row[4] are the four language columns.
    auto& row = MessageTable[n];
    row[1] = std::move(de);
    row[2] = std::move(en);
    row[3] = std::move(it);
    row[4] = std::move(nl);
}

// Message 79 around its folder: everything up to the folder, and everything after
// the file name.
struct Message79Parts {
    // Text placed before the folder.
    const char* head;
    // Text placed after the job file name.
    const char* tail;
};

// Returns a reference into a function-static array that is built on the first call and lives for
// the rest of the program, so callers may keep it.
const Message79Parts& message79Parts(int lang) {
    static const Message79Parts parts[kLanguages] = {
        {"", ""},
        {"Vergessen Sie nicht, den lokalen Anschluss des Druckers zu ändern!\r\n\r\n"
         "- Eigenschaften des Druckers \"Morvane\" öffnen\r\n"
         "- Anschlüsse\r\n"
         "- Neuen Pfad angeben\r\n"
         "- Pfad ",
         " eintragen!\r\n"
         "- Alten Anschluss löschen."},
        {"Do not forget to change the local location of the printer!\r\n\r\n"
         "- Characteristics of the printer \"Morvane\" open\r\n"
         "- Connections\r\n"
         "- Provide new path\r\n"
         "- Path ",
         " register!\r\n"
         "- Delete old connection."},
        {"Non dimenticare di cambiare la porta locale della stampante!\r\n\r\n"
         "- Aprire le proprietà della stampante \"Morvane\"\r\n"
         "- Porte\r\n"
         "- Indicare un nuovo percorso\r\n"
         "- Registrare il percorso ",
         "!\r\n"
         "- Eliminare la vecchia porta."},
        {"Vergeet niet de lokale poort van de printer te wijzigen!\r\n\r\n"
         "- Eigenschappen van de printer \"Morvane\" openen\r\n"
         "- Poorten\r\n"
         "- Nieuw pad opgeven\r\n"
         "- Pad ",
         " invoeren!\r\n"
         "- Oude poort verwijderen."},
    };
    // An index outside 1 to kLanguages-1 falls back to entry 0, whose two texts are empty; lang 2
    // picks the English pair, lang -1 the empty entry.
    return parts[(lang >= 1 && lang < kLanguages) ? lang : 0];
}

// dir is taken by value because it is trimmed below.
std::string message79For(int lang, std::string dir) {
    // An unknown language gives no text at all, not even the file name.
    if (lang < 1 || lang >= kLanguages) return "";
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    const auto& p = message79Parts(lang);
    // head is a char pointer, so the first + already yields a std::string through dir, and the
    // rest of the chain joins onto it.
    return p.head + dir + "/" + kJobFile + p.tail;
}

// Takes a copy and returns it lowered, leaving the caller's string unchanged.
std::string lower(std::string s) {
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
    // which it does not accept.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

// Fills every row from 1 to 155 on each call. Rows that depend on language, the log folder or the
// site constants take their values now and keep them until the next fill.
void FillMessageTable() {
    // Copied into std::string so a literal can come first in a join, as in row 15, "GhostScript
    // ist auf " + gsHost.
    const std::string gsSite = kGhostscriptSite;
    const std::string gsHost = kGhostscriptDownloadHost;
    // Taken from platform::logDir() at each fill; row 78 quotes it in all four languages.
    const std::string assistantLog = platform::logDir() + "/Morvanea.log";

    set(1, "Verzeichnis ", "Directory ", "Cartella ", "Map ");
    set(2, " Datei nicht gefunden! Der Morvane Assistent kann nicht starten.",
        " File not found! Morvane Assistant can not start.",
        " File non trovato! Impossibile avviare l'Assistente Morvane.",
        " Bestand niet gevonden! De Morvane Assistent kan niet starten.");
    set(3, "Morvane Assistent", "Morvane Assistant", "Assistente Morvane", "Morvane Assistent");
    set(4, "Die PDF Erstellung ist fehlgeschlagen. Vielleicht ist die Eingabedatei keine PostScript Datei?",
        "PDF creation failed. Maybe the Input File is not a PostScript File?",
        "Creazione del PDF non riuscita. Forse il file di input non è un file PostScript?",
        "Het maken van de PDF is mislukt. Misschien is het invoerbestand geen PostScript bestand?");
    set(5, "Morvane 2.11", "Morvane 2.11", "Morvane 2.11", "Morvane 2.11");
    set(6,
        "Ghostscript 7 / 8 wurde nicht gefunden. Dieses Paket wird zum erstellen von PDF Dateien gebraucht." +
            CR + CR + "Laden Sie sich dieses Paket jetzt aus dem Internet!",
        "Ghostscript 7 / 8 was not found. Ghostscript is required to create PDF files." + CR + CR +
            "Ghostscript is available for download from " + gsSite,
        "Ghostscript 7 / 8 non è stato trovato. Ghostscript è necessario per creare file PDF." + CR + CR +
            "Ghostscript può essere scaricato da " + gsSite,
        "Ghostscript 7 / 8 is niet gevonden. Ghostscript is nodig om PDF bestanden te maken." + CR + CR +
            "Ghostscript kan worden gedownload van " + gsSite);
    set(7,
        "Fehler beim Schreiben der PDF Datei. Es wurde keine PDF erstellt." + CRLF + CRLF +
            "Bitte entfernen Sie GhostScript und installieren Sie es neu, um dieses Problem zu beheben!",
        "Error while writing PDF File. No PDF created." + CRLF + CRLF +
            "Please remove GhostScript an reinstall it to solve this problem!",
        "Errore nella creazione del file PDF. Nessun file creato.",
        "Fout bij het maken van een PDF bestand. Geen PDF gemaakt.");
    set(8, "Doppelklicken Sie auf eine .ps oder .prn Datei, um eine PDF Datei zu erstellen!",
        "Doubleclick a .ps or a .prn file, to make a PDF File!",
        "Fare doppio clic su un file .ps o .prn per creare un file PDF!",
        "Dubbelklik op een .ps of .prn bestand om een PDF bestand te maken!");
    {
        // Message 8 as it reads in the language of this moment, in every column.
        const bool known = language >= 0 && language < kLanguages;
        // The leading "" + CR starts a std::string chain. The row is two CRs followed by row 8 in
        // the current column, which was written just above in this same fill, and it is copied
        // into all four columns. For an unknown language the tail is empty, leaving just the two
        // CRs.
        const std::string m9 = "" + CR + CR + (known ? MessageTable[8][language] : std::string());
        set(9, m9, m9, m9, m9);
    }
    set(10, "GhostScript Download", "GhostScript Download", "Download di GhostScript",
        "GhostScript downloaden");
    set(11, "GNU GhostScript 8.00 hier herunterladen.", "Download GNU GhostScript 8.00 here.",
        "Scaricare qui GNU GhostScript 8.00.", "Download GNU GhostScript 8.00 hier.");
    set(12, "Dieser Link zu GhostScript kann sich ändern.", "This link to GhostScript can change.",
        "Questo collegamento a GhostScript può cambiare.", "Deze link naar GhostScript kan veranderen.");
    set(13,
        "Zum Zeitpunkt dieser Veröffentlichung war GhostScript 8.00 die neueste Version. Morvane läuft am "
        "besten mit GhostScript 8.00.",
        "At the time of this release the latest GhostScript was version 8.00. Morvane runs best with "
        "GhostScript 8.00.",
        "Al momento del rilascio di questa versione, l'ultima release di GhostScript e' la 8.00. Il "
        "programma "
        "e' stato testato con le versione 7.xx e 8.00.",
        "Ten tijde van deze uitgave was GhostScript 8.00 de nieuwste versie. Morvane werkt het best met "
        "GhostScript 8.00.");
    set(14,
        "Die neuesten Informationen zu GhostScript finden Sie auf der Seite von Ghostscript. Dieses Programm "
        "nutzt die Version 7.00 oder höher. Ob das Produkt auch mit späteren Versionen funktioniert ist "
        "nicht "
        "sicher zu sagen. Informieren Sie sich auf der Seite",
        "News and Updates can be found on the GhostScript Website.",
        "Novità e aggiornamenti si trovano sul sito web di GhostScript.",
        "De nieuwste informatie over GhostScript vindt u op de website van Ghostscript. Dit programma "
        "gebruikt "
        "versie 7.00 of hoger. Of het product ook met latere versies werkt, is niet met zekerheid te zeggen. "
        "Informeer u op de website");
    set(15,
        "GhostScript ist auf " + gsHost +
            " erhältlich. Dort finden Sie auch Aktualisierungen, neuere Versionen und weitere Software rund "
            "um "
            "GhostScript",
        "GhostScript is available from " + gsHost + ". There you can find updates and new software",
        "GhostScript è disponibile su " + gsHost + ". Lì si trovano aggiornamenti e nuovo software",
        "GhostScript is verkrijgbaar op " + gsHost +
            ". Daar vindt u ook updates, nieuwere versies en verdere software rond GhostScript");
    set(16, "PS Datei löschen", "Kill PS File", "Elimina file PS", "PS bestand verwijderen");
    set(17, "Autostart", "Auto run", "Avvio automatico", "Automatisch starten");
    set(18, "Startet nach 3s", "Runs after 3s", "Parte dopo 3s", "Start na 3s");
    set(19, "Neue PDF anzeigen", "View new PDF", "Visualizza il nuovo PDF", "Nieuwe PDF bekijken");
    set(20, "Öffnet die neue PDF im Acrobat Reader", "Opens the new PDF in the Acrobat Reader",
        "Apre il nuovo PDF in Acrobat Reader", "Opent de nieuwe PDF in Acrobat Reader");
    set(21, "Über Morvane", "About Morvane", "Informazioni su Morvane", "Over Morvane");
    set(22, "Einstellungen &speichern", "&Save settings", "&Salva impostazioni", "Instellingen &opslaan");
    set(23, "Speichert die aktuellen Einstellungen", "Saves the current preferences",
        "Salva le impostazioni correnti", "Slaat de huidige instellingen op");
    set(24, "Qualität", "Quality", "Qualità", "Kwaliteit");
    set(25, "Höhere Qualität - größere Datei", "Higher Quality - bigger File",
        "Qualità più alta - file più grande", "Hogere kwaliteit - groter bestand");
    set(26, "&Hoch", "&High", "&Alta", "&Hoog");
    set(27,
        "Wenn Sie Morvane schließen, können Sie nicht mehr in PDF Dateien drucken. Wollen Sie Morvane "
        "wirklich "
        "beenden?",
        "If you close Morvane, you can non longer Print to PDF Files. Do you really want to quit Morvane?",
        "Chiudendo Morvane non sarà più possibile stampare su file PDF. Uscire davvero da Morvane?",
        "Als u Morvane afsluit, kunt u niet meer naar PDF bestanden afdrukken. Wilt u Morvane echt "
        "afsluiten?");
    set(28, "&Mittel", "&Medium", "&Media", "&Middel");
    set(29, "Morvane jetzt konfigurieren.", "Configure Morvane now.", "Configurare Morvane ora.",
        "Morvane nu configureren.");
    set(30, "&eBook", "&Small File", "&File piccolo", "&Klein bestand");
    set(31, "Nicht überschreiben", "Don't Overwrite", "Non sovrascrivere", "Niet overschrijven");
    set(32, "Bitmap-Schrift dpi", "Bitmap-Font dpi", "dpi font bitmap", "Bitmap-lettertype dpi");
    {
        // One sentence; three of the four resolution tips add a remark to it.
        const std::string de =
            "Auflösung von Schriften, die nicht als Schrift, sondern nur als Bild eingebettet werden können.";
        // de, en, it and nl form row 33; rows 35, 37 and 39 append a space and a remark to them,
        // while rows 34, 36 and 38 hold only the bare resolutions.
        const std::string en = "Resolution of typefaces that cannot embedded as a Font, but as an Image.";
        const std::string it =
            "Risoluzione dei caratteri che non possono essere incorporati come font, ma solo come immagine.";
        const std::string nl =
            "Resolutie van lettertypen die niet als lettertype, maar alleen als afbeelding kunnen worden "
            "ingesloten.";
        set(33, de, en, it, nl);
        set(34, "1200 dpi", "1200 dpi", "1200 dpi", "1200 dpi");
        set(35, de + " Zu hoch :-)", en + " Too high :-)", it + " Troppo alta :-)", nl + " Te hoog :-)");
        set(36, "600 dpi", "600 dpi", "600 dpi", "600 dpi");
        set(37, de + " Gut für die Druckvorstufe.", en + " Good for Prepress.",
            it + " Buona per la prestampa.", nl + " Goed voor drukvoorbereiding.");
        set(38, "300 dpi", "300 dpi", "300 dpi", "300 dpi");
        set(39, de + " Gut zum Drucken.", en + " Good for Printing.", it + " Buona per la stampa.",
            nl + " Goed voor afdrukken.");
    }
    set(40, "PDF Kompatibilität ", "PDF Compatibility ", "Compatibilità PDF ", "PDF compatibiliteit ");
    set(41, "PDF Typ", "PDF Type", "Tipo PDF", "PDF type");
    set(42, "Acrobat 5", "Acrobat 5", "Acrobat 5", "Acrobat 5");
    set(43, "PDF Version 1.4", "PDF Version 1.4", "PDF versione 1.4", "PDF versie 1.4");
    set(44, "Acrobat 4", "Acrobat 4", "Acrobat 4", "Acrobat 4");
    set(45, "PDF Version 1.3", "PDF Version 1.3", "PDF versione 1.3", "PDF versie 1.3");
    set(46, "Acrobat 3", "Acrobat 3", "Acrobat 3", "Acrobat 3");
    set(47, "PDF Version 1.2", "PDF Verison 1.2", "PDF versione 1.2", "PDF versie 1.2");
    set(48, "&Abbrechen", "&Cancel", "A&nnulla", "&Annuleren");
    set(49, "Beenden, ohne eine PDF zu erstellen", "Quit without creating a PDF",
        "Uscire senza creare un PDF", "Afsluiten zonder een PDF te maken");
    set(50, "&PDF erstellen", "Make &PDF", "Crea &PDF", "&PDF maken");
    set(51, "Den PDF Konverter starten", "Start the PDF Converter", "Avviare il convertitore PDF",
        "De PDF converter starten");
    {
        // The same text in every column, so the credits read alike in every language.
        const std::string credits = "Morvane 2.11 - PDF printing for everyone - by the Morvane team";
        set(52, credits, credits, credits, credits);
    }
    set(53, "In PDF umzuwandelnde Datei", "File to convert to PDF", "File da convertire in PDF",
        "Bestand om naar PDF te converteren");
    set(54, "Keine Datei! Doppelklicken Sie auf eine .ps oder .prn Datei, um Morvane zu starten!",
        "No File! Doubleclick a .ps or .prn file to run Morvane!",
        "Nessun file! Fare doppio clic su un file .ps o .prn per avviare Morvane!",
        "Geen bestand! Dubbelklik op een .ps of .prn bestand om Morvane te starten!");
    set(55, "Interleaf Datei ", "Interleaf File ", "File Interleaf ", "Interleaf bestand ");
    set(56, "Konvertiere ", "Converting ", "Conversione di ", "Converteren van ");
    set(57, "Erstelle ", "Create ", "Creazione di ", "Maken van ");
    set(58, " Fertig!", " Finished!", " Completato!", " Klaar!");
    set(59, "Morvane wirklich deinstallieren?", "Really uninstall Morvane?", "Disinstallare davvero Morvane?",
        "Morvane echt verwijderen?");
    set(60, "Morvane entfernen", "Remove Morvane", "Rimuovi Morvane", "Morvane verwijderen");
    set(61, "Morvane wurde erfolgreich entfernt", "Morvane was succesfully removed",
        "Morvane è stato rimosso correttamente", "Morvane is met succes verwijderd");
    set(62, "&Ich habe das Handbuch gelesen", "&I read the manual", "&Ho letto il manuale",
        "&Ik heb de handleiding gelezen");
    {
        // The warning over the settings window's folder fields; message 81 repeats it.
        const std::string de =
            "Die Einstellungen, die hier gemacht werden können sind zum Betrieb von Morvane nicht zwingend "
            "erforderlich. Bevor Sie hier etwas ändern, sollten Sie das Handbuch gelesen haben!";
        // These four texts are row 63 and again row 81; the block stays open through row 81 so the
        // names remain in scope, and moving row 81 outside it would lose them.
        const std::string en =
            "The settings that can be changed here are required for the operation of Morvane. Before making "
            "changes here, you should have read the manual!";
        const std::string it =
            "Le impostazioni modificabili qui sono necessarie per il funzionamento di Morvane. Prima di "
            "apportare modifiche, è consigliabile aver letto il manuale!";
        const std::string nl =
            "De instellingen die hier kunnen worden gewijzigd, zijn nodig voor de werking van Morvane. "
            "Voordat u "
            "hier iets wijzigt, moet u de handleiding gelezen hebben!";
        set(63, de, en, it, nl);
        set(64, " nicht gefunden", " not found", " non trovato", " niet gevonden");
        set(65,
            "Setup erfolgreich." + CR + CR +
                "Wählen Sie \"Datei, Drucken\" und den Drucker \"Morvane\", um eine PDF Datei zu erstellen!",
            "Setup successful." + CR + CR +
                "Chose \"File, Print\" and the printer \"Morvane\" to make a PDF file!",
            "Installazione riuscita." + CR + CR +
                "Scegliere \"File, Stampa\" e la stampante \"Morvane\" per creare un file PDF!",
            "Installatie geslaagd." + CR + CR +
                "Kies \"Bestand, Afdrukken\" en de printer \"Morvane\" om een PDF bestand te maken!");
        set(66, "Morvane Setup", "Morvane Setup", "Installazione di Morvane", "Morvane installatie");
        set(67, "Eine PDF Datei erstellen", "Make a PDF file", "Crea un file PDF", "Een PDF bestand maken");
        set(68,
            "Die Druckerinstallation läuft. Eventuell werden Sie aufgefordert, die Windows CD-ROM "
            "einzulegen" +
                CRLF + CRLF +
                "Folgen Sie den Anweisungen im Dialogfenster. Wenn Sie die Druckerinstallation erfolgreich "
                "abgeschlossen haben, klicken Sie auf OK, um dieses Fenster zu schließen.",
            "The printer installation is running. You may be asked to insert the Windows CD-Rom" + CRLF +
                CRLF +
                "Follow the instructions provided by the dialogue box. If you successfully completed the "
                "printer "
                "installation, click OK to close this window.",
            "L'installazione della stampante è in corso. Potrebbe essere richiesto di inserire il CD-Rom di "
            "Windows" +
                CRLF + CRLF +
                "Seguire le istruzioni della finestra di dialogo. Una volta completata l'installazione della "
                "stampante, fare clic su OK per chiudere questa finestra.",
            "De printerinstallatie wordt uitgevoerd. Mogelijk wordt u gevraagd de Windows cd-rom te "
            "plaatsen" +
                CRLF + CRLF +
                "Volg de instructies in het dialoogvenster. Als u de printerinstallatie met succes hebt "
                "voltooid, "
                "klikt u op OK om dit venster te sluiten.");
        set(69, "Automatisches Konvertieren", "Automatic converting", "Conversione automatica",
            "Automatisch converteren");
        set(70, "Deaktivieren", "Deactivate", "Disattiva", "Uitschakelen");
        set(71, "Manuelle Druckerinstallation", "Manual Printer Installation",
            "Installazione manuale della stampante", "Handmatige printerinstallatie");
        set(72, "Bitte geben Sie ein gültiges Verzeichnis an!", "Please indicate a vaild listing!",
            "Indicare una cartella valida!", "Geef een geldige map op!");
        set(73, " ist fertig!", " is finished!", " è pronto!", " is klaar!");
        set(74, "Vorhandene PDFs nicht überschreiben", "Don't overwrite existing PDF's",
            "Non sovrascrivere i PDF esistenti", "Bestaande PDF's niet overschrijven");
        set(75, "Das Morvane Hauptprogramm wurde nicht gefunden. Der Morvane Assistent wird jetzt beendet.",
            "The Main Morvane Main Program was not found. The Morvane Asisstant will now close.",
            "Il programma principale di Morvane non è stato trovato. L'Assistente Morvane verrà chiuso.",
            "Het hoofdprogramma van Morvane is niet gevonden. De Morvane Assistent wordt nu afgesloten.");
        // 76, the folder, then 77: one sentence.
        set(76,
            "Das Morvane Arbeitsverzeichnis ist falsch! Morvane wird nicht funktionieren!" + CRLF + CRLF +
                "Ändern Sie das Arbeitsverzeichnis oder stellen Sie sicher, dass die Datei Morvane.ps im "
                "Verzeichnis ",
            "The Morvane job list is wrong! Morvane will not function!" + CRLF + CRLF +
                "Change the job list or check that the file Morvane.ps is in the listing ",
            "La cartella di lavoro di Morvane è errata! Morvane non funzionerà!" + CRLF + CRLF +
                "Modificare la cartella di lavoro o verificare che nella cartella ",
            "De Morvane werkmap is onjuist! Morvane zal niet werken!" + CRLF + CRLF +
                "Wijzig de werkmap of controleer of het bestand Morvane.ps in de map ");
        set(77, " erstellt wird!" + CRLF + CRLF + "Weitere Hinweise finden Sie im Handbuch!",
            " one provides!" + CRLF + CRLF + "Further information in the manual!",
            " venga creato il file Morvane.ps!" + CRLF + CRLF + "Ulteriori informazioni nel manuale!",
            " wordt aangemaakt!" + CRLF + CRLF + "Meer informatie vindt u in de handleiding!");
        set(78, "Das Morvane Protokoll befindet sich unter " + assistantLog + ".",
            "The Morvane activity log is under " + assistantLog + ".",
            "Il registro delle attività di Morvane si trova in " + assistantLog + ".",
            "Het Morvane activiteitenlogboek staat in " + assistantLog + ".");
        set(79, message79For(1, ""), message79For(2, ""), message79For(3, ""), message79For(4, ""));
        set(80, "Kein Wert gesetzt", "No value set", "Nessun valore impostato", "Geen waarde ingesteld");
        set(81, de, en, it, nl);
    }
    set(82, "Morvane Arbeitsverzeichnis", "Morvane job list", "Cartella di lavoro di Morvane",
        "Morvane werkmap");
    set(83, "Morvane Ausgabeverzeichnis", "Morvane output list", "Cartella di destinazione di Morvane",
        "Morvane uitvoermap");
    set(84, "Debug Modus", "Debug Mode", "Modalità debug", "Debugmodus");
    set(85, "An/Aus", "On/Out", "Acceso/Spento", "Aan/Uit");
    set(86, "Für alle Benutzer", "For all users", "Per tutti gli utenti", "Voor alle gebruikers");
    set(87, "Nur für diesen Benutzer", "For only this user", "Solo per questo utente",
        "Alleen voor deze gebruiker");
    set(88, "Konfiguration", "Configuration", "Configurazione", "Configuratie");
    set(89, "Mehrdokumentmodus", "Multi Document Mode", "Modalità multi-documento", "Multidocumentmodus");
    set(90, "Morvane Handbuch", "Morvane Manual", "Manuale di Morvane", "Morvane handleiding");
    {
        // A std::string so the site can be joined with a literal by +, which two char pointers
        // cannot do.
        const std::string site = kMakerSite;
        set(91, site + " (Morvane Homepage)", site + " (Morvane home)", site + " (sito di Morvane)",
            site + " (Morvane homepage)");
    }
    set(92, "Morvane Einstellungen", "Morvane Settings", "Impostazioni di Morvane", "Morvane instellingen");
    set(93, "Morvane Assistent Einstellungen", "Morvane Assistant Settings",
        "Impostazioni dell'Assistente Morvane", "Instellingen Morvane Assistent");
    set(94, "Morvane Assistent beenden", "Quit the Morvane Assistant", "Chiudi l'Assistente Morvane",
        "Morvane Assistent afsluiten");
    set(95, kProductPage, kProductPage, kProductPage, kProductPage);
    set(96, "Mehrdokumentmodus aus - PDF erstellen", "Multi Document Mode output - Create PDF",
        "Termina modalità multi-documento - Crea PDF", "Multidocumentmodus uit - PDF maken");
    set(97, kMakerSite, kMakerSite, kMakerSite, kMakerSite);
    set(98, "Morvane Setup", "Morvane Setup", "Installazione di Morvane", "Morvane installatie");
    set(99, "Morvane Installationsverzeichnis", "Morvane Installation List",
        "Cartella di installazione di Morvane", "Morvane installatiemap");
    set(100, "Morvane Arbeitsverzeichnis", "Morvane Job List", "Cartella di lavoro di Morvane",
        "Morvane werkmap");
    set(101, "Ausgabeverzeichnis für neue PDF Dateien:", "Expenditure listing for new pdf files:",
        "Cartella di destinazione per i nuovi file PDF:", "Uitvoermap voor nieuwe PDF bestanden:");
    set(102, "Ändern", "Change", "Cambia", "Wijzigen");
    set(103, "Zurücksetzen", "Reset", "Ripristina", "Herstellen");
    set(104, "Zum Ändern dieser Einstellung sind Administratorrechte erforderlich!",
        "Administrator rights are required to change this setting!",
        "Per modificare questa impostazione sono necessari i diritti di amministratore!",
        "Voor het wijzigen van deze instelling zijn beheerdersrechten vereist!");
    set(105, "Desktop", "Desktop", "Desktop", "Bureaublad");
    set(106, "Abbrechen", "Cancel", "Annulla", "Annuleren");
    set(107, "&Installieren", "&Setup", "&Installa", "&Installeren");
    set(108, "Verzeichnis Auswählen", "List Selection", "Selezione cartella", "Map selecteren");
    set(109, "Lokalen Anschluss einrichten", "Local Port Setup", "Configurazione porta locale",
        "Lokale poort instellen");
    set(110, "Klicken Sie auf 'Hinzufügen' und folgen Sie den Dialogfenstern!",
        "Click on 'Add' and follow the dialogue boxes!",
        "Fare clic su 'Aggiungi' e seguire le finestre di dialogo!",
        "Klik op 'Toevoegen' en volg de dialoogvensters!");
    set(111, "Klicken Sie dann mit der rechten Maustaste in das Feld un wählen Sie 'Einfügen'!",
        "Click then with the right mouse button into the field un select you to ' inserting '",
        "Fare quindi clic con il tasto destro del mouse nel campo e scegliere 'Incolla'!",
        "Klik dan met de rechtermuisknop in het veld en kies 'Plakken'!");
    set(112, "Hinzufügen", "Add", "Aggiungi", "Toevoegen");
    set(113, "Fertig", "Finished", "Fine", "Klaar");
    set(114, "Installation abbrechen", "Installation Complete", "Installazione completata",
        "Installatie voltooid");
    set(115,
        "Das Anlegen des lokalen Anschlusses ist fehlgeschlagen. Der Anschluss kann nicht automatisch "
        "eingerichtet werden. Bitte lesen Sie die Installationsanleitung.",
        "The creation of the local port failed. The port cannot be installed automatically. Please refer to "
        "the "
        "Installation guide.",
        "La creazione della porta locale non è riuscita. La porta non può essere installata automaticamente. "
        "Consultare la guida all'installazione.",
        "Het maken van de lokale poort is mislukt. De poort kan niet automatisch worden geïnstalleerd. "
        "Raadpleeg "
        "de installatiehandleiding.");
    set(116, "Spezielle Einstellungen", "Special Settings", "Impostazioni speciali", "Speciale instellingen");
    set(117, "Sie benötigen Administratorrechte, um Morvane zu installieren!",
        "You must have administrator rights, in order to install Morvane!",
        "Per installare Morvane sono necessari i diritti di amministratore!",
        "U hebt beheerdersrechten nodig om Morvane te installeren!");
    set(118, "Sind Sie sicher, dass Sie diesen Wert ändern wollen?",
        "Are you sure that you want to change this value?", "Modificare davvero questo valore?",
        "Weet u zeker dat u deze waarde wilt wijzigen?");
    set(119, "PDF erstellt von Benutzer", "PDF created from User", "PDF creato dall'utente",
        "PDF gemaakt door gebruiker");
    set(120, "Sie können die PDF Einstellungen beim Drucken ändern",
        "You can change the PDF Settings during printing",
        "È possibile modificare le impostazioni PDF durante la stampa",
        "U kunt de PDF instellingen tijdens het afdrukken wijzigen");
    set(121, "PDF Ziel wählen", "Choose PDF destination", "Scegliere la destinazione del PDF",
        "PDF bestemming kiezen");
    set(122, "PDF mailen, PDF archivieren oder PDF anzeigen", "Email PDF, Archive PDF or View PDF",
        "Inviare il PDF per e-mail, archiviarlo o visualizzarlo",
        "PDF e-mailen, PDF archiveren of PDF bekijken");
    set(123, "Was möchten Sie jetzt tun?", "What would you like to do now?", "Cosa si desidera fare ora?",
        "Wat wilt u nu doen?");
    set(124, "PDF &mailen", "&Email PDF", "Invia PDF per e-&mail", "PDF &e-mailen");
    set(125, "PDF &archivieren", "&Archive PDF", "&Archivia PDF", "PDF a&rchiveren");
    set(126, "PDF an&zeigen", "&View PDF", "&Visualizza PDF", "PDF &bekijken");
    set(127, "&Beenden", "&Exit", "&Esci", "&Afsluiten");
    set(128,
        "Für diese Aktion wird der Internet Explorer 6 benötigt. Bitte installieren Sie Morvane nach der "
        "Installation des IE6 erneut!",
        "For this Action Internet Explorer 6 was needed. After the IE6 Installation please install Morvane "
        "again!",
        "Per questa azione è necessario Internet Explorer 6. Dopo l'installazione di IE6 installare di nuovo "
        "Morvane!",
        "Voor deze actie is Internet Explorer 6 nodig. Installeer Morvane opnieuw na de installatie van "
        "IE6!");
    set(129, "PDF Dateien Verbinden", "Merge PDF Files", "Unisci file PDF", "PDF bestanden samenvoegen");

    // Setup on Linux: why it stops before changing anything, its command line, and the
    // lines its silent mode prints for each step.
    const std::string P = CRLF + CRLF;
    set(130,
        "Der Drucker \"Morvane\" gehört allen Benutzern, deshalb kann nur ein Administrator (root) Morvane "
        "installieren." + P + "Starten Sie Setup mit: sudo morvane-setup setup" + P + "Es wurde nichts verändert.",
        "The printer \"Morvane\" is shared by all users, so only an administrator (root) can install Morvane." +
            P + "Start Setup with: sudo morvane-setup setup" + P + "Nothing was changed.",
        "La stampante \"Morvane\" è condivisa da tutti gli utenti, perciò solo un amministratore (root) può "
        "installare Morvane." + P + "Avviare Setup con: sudo morvane-setup setup" + P + "Non è stato modificato nulla.",
        "De printer \"Morvane\" wordt door alle gebruikers gedeeld, daarom kan alleen een beheerder (root) "
        "Morvane installeren." + P + "Start Setup met: sudo morvane-setup setup" + P + "Er is niets gewijzigd.");
    set(131,
        "Morvane ist für alle Benutzer installiert, deshalb kann nur ein Administrator (root) es entfernen." + P +
            "Starten Sie die Deinstallation mit: sudo morvane-uninstall" + P + "Es wurde nichts verändert.",
        "Morvane was installed for all users, so only an administrator (root) can remove it." + P +
            "Start the removal with: sudo morvane-uninstall" + P + "Nothing was changed.",
        "Morvane è installato per tutti gli utenti, perciò solo un amministratore (root) può rimuoverlo." + P +
            "Avviare la rimozione con: sudo morvane-uninstall" + P + "Non è stato modificato nulla.",
        "Morvane is voor alle gebruikers geïnstalleerd, daarom kan alleen een beheerder (root) het verwijderen." +
            P + "Start het verwijderen met: sudo morvane-uninstall" + P + "Er is niets gewijzigd.");
    set(132,
        "Das Drucksystem CUPS läuft nicht, deshalb kann der Drucker \"Morvane\" nicht erstellt werden." + P +
            "Starten Sie es mit \"systemctl start cups\" (oder \"service cups start\") und starten Sie Setup "
            "erneut." + P + "Es wurde nichts installiert.",
        "The print system CUPS is not running, so the printer \"Morvane\" cannot be made." + P +
            "Start it with \"systemctl start cups\" (or \"service cups start\") and run Setup again." + P +
            "Nothing was installed.",
        "Il sistema di stampa CUPS non è in esecuzione, perciò la stampante \"Morvane\" non può essere creata." +
            P + "Avviarlo con \"systemctl start cups\" (o \"service cups start\") ed eseguire di nuovo Setup." +
            P + "Non è stato installato nulla.",
        "Het afdruksysteem CUPS draait niet, daarom kan de printer \"Morvane\" niet worden gemaakt." + P +
            "Start het met \"systemctl start cups\" (of \"service cups start\") en start Setup opnieuw." + P +
            "Er is niets geïnstalleerd.");
    set(133,
        "Für die Fenster von Setup ist kein Bildschirm vorhanden. Installieren ohne Fenster: morvane-setup "
        "setup /S; entfernen: morvane-uninstall /S",
        "There is no display for Setup's windows. To install without windows: morvane-setup setup /S; to "
        "remove: morvane-uninstall /S",
        "Non c'è uno schermo per le finestre di Setup. Installare senza finestre: morvane-setup setup /S; "
        "rimuovere: morvane-uninstall /S",
        "Er is geen beeldscherm voor de vensters van Setup. Installeren zonder vensters: morvane-setup setup "
        "/S; verwijderen: morvane-uninstall /S");
    set(134, "Die Befehlszeile wurde nicht verstanden: ", "The command line was not understood: ",
        "La riga di comando non è stata compresa: ", "De opdrachtregel werd niet begrepen: ");
    set(135, "Installieren: morvane-setup setup [/S] [/D=<Ordner>]; entfernen: morvane-uninstall [/S]",
        "Install: morvane-setup setup [/S] [/D=<folder>]; remove: morvane-uninstall [/S]",
        "Installare: morvane-setup setup [/S] [/D=<cartella>]; rimuovere: morvane-uninstall [/S]",
        "Installeren: morvane-setup setup [/S] [/D=<map>]; verwijderen: morvane-uninstall [/S]");
    set(136, "Der Drucker \"Morvane\" funktioniert nicht (er fehlt oder nimmt keine Aufträge an).",
        "The printer \"Morvane\" does not work (it is missing or does not accept jobs).",
        "La stampante \"Morvane\" non funziona (manca o non accetta lavori).",
        "De printer \"Morvane\" werkt niet (hij ontbreekt of neemt geen opdrachten aan).");
    set(137, "Der Ordner ist nicht leer und enthält keine Morvane Installation: ",
        "The folder is not empty and holds no Morvane installation: ",
        "La cartella non è vuota e non contiene un'installazione di Morvane: ",
        "De map is niet leeg en bevat geen Morvane-installatie: ");
    set(138, "Laufenden Assistenten beenden", "Ending the running assistant",
        "Chiusura dell'assistente in esecuzione", "De actieve assistent beëindigen");
    set(139, "Programme kopieren nach ", "Copying the programs into ", "Copia dei programmi in ",
        "De programma's kopiëren naar ");
    set(140, "Ordner und die Dateitypen .ps und .prn registrieren",
        "Registering the folders and the file types .ps and .prn",
        "Registrazione delle cartelle e dei tipi di file .ps e .prn",
        "De mappen en de bestandstypen .ps en .prn registreren");
    set(141, "Deinstallation und Autostart des Assistenten registrieren",
        "Registering the removal and the autostart of the assistant",
        "Registrazione della rimozione e dell'avvio automatico dell'assistente",
        "Het verwijderen en het automatisch starten van de assistent registreren");
    set(142, "Menüeinträge und Symbole erstellen", "Making the menu entries and the icons",
        "Creazione delle voci di menu e delle icone", "Menu-items en pictogrammen maken");
    set(143, "GhostScript suchen", "Looking for Ghostscript", "Ricerca di GhostScript", "GhostScript zoeken");
    set(144, "Druckeranschluss erstellen", "Making the printer port", "Creazione della porta della stampante",
        "De printerpoort maken");
    set(145, "Drucker \"Morvane\" erstellen", "Making the printer \"Morvane\"",
        "Creazione della stampante \"Morvane\"", "De printer \"Morvane\" maken");
    set(146, "Mail-Starter und Programmverknüpfungen anlegen", "Placing the mail launcher and the program links",
        "Collocazione del programma di posta e dei collegamenti ai programmi",
        "Het mailprogramma en de programmakoppelingen plaatsen");
    set(147, "Prüfen, ob der Drucker Aufträge annimmt", "Checking that the printer accepts jobs",
        "Verifica che la stampante accetti lavori", "Controleren of de printer opdrachten aanneemt");
    set(148, "Menüeinträge entfernen", "Removing the menu entries", "Rimozione delle voci di menu",
        "Menu-items verwijderen");
    set(149, "Drucker \"Morvane\" löschen", "Deleting the printer \"Morvane\"",
        "Eliminazione della stampante \"Morvane\"", "De printer \"Morvane\" verwijderen");
    set(150, "Programme löschen in ", "Deleting the programs in ", "Eliminazione dei programmi in ",
        "Programma's verwijderen in ");
    set(151, "Einstellungen, Dateitypen und Desktop-Einträge entfernen",
        "Removing the settings, the file types and the desktop entries",
        "Rimozione delle impostazioni, dei tipi di file e delle voci del desktop",
        "Instellingen, bestandstypen en bureaubladitems verwijderen");

    // The converter: why no PDF came out, when Ghostscript itself is not to blame.
    set(152, "Kein PDF erstellt: Der Datenträger ist voll. Bitte schaffen Sie Platz und versuchen Sie es erneut: ",
        "No PDF created: the disk is full. Please free some space and try again: ",
        "Nessun PDF creato: il disco è pieno. Liberare spazio e riprovare: ",
        "Geen PDF gemaakt: de schijf is vol. Maak ruimte vrij en probeer het opnieuw: ");
    set(153, "Kein PDF erstellt: Die Datei ist weder PostScript noch PDF: ",
        "No PDF created: the file is neither PostScript nor PDF: ",
        "Nessun PDF creato: il file non è né PostScript né PDF: ",
        "Geen PDF gemaakt: het bestand is geen PostScript en geen PDF: ");
    set(154, "Kein PDF erstellt: Die Datei ist leer, abgeschnitten oder enthält keine Seite: ",
        "No PDF created: the file is empty, cut off or holds no page: ",
        "Nessun PDF creato: il file è vuoto, troncato o non contiene pagine: ",
        "Geen PDF gemaakt: het bestand is leeg, afgebroken of bevat geen pagina: ");
    set(155, "Kein PDF erstellt: In diesen Ordner kann das PDF nicht geschrieben werden: ",
        "No PDF created: the PDF cannot be written into this folder: ",
        "Nessun PDF creato: non è possibile scrivere il PDF in questa cartella: ",
        "Geen PDF gemaakt: het PDF kan niet in deze map worden geschreven: ");
}

// Language 1 gives d, 3 gives i and 4 gives nl; 2, 0 and any other value give e. It reads
// language, so call it after ChooseStartupLanguage or ChangeLanguage.
void SetManualLetter() {
    switch (language) {
        case 1:
            manualLetter = "d";
            break;
        case 3:
            manualLetter = "i";
            break;
        case 4:
            manualLetter = "nl";
            break;
        default:
            manualLetter = "e";
            break;
    }
    // The toolkit's own texts (Yes/No, the file dialogs) in the same language.
    static const char* const kCodes[] = {"en", "de", "en", "it", "nl"};
    // The guard keeps the index inside kCodes: language 3 gives "it", while 0 or 5 give "en".
    ui::setLanguage(language >= 1 && language <= 4 ? kCodes[language] : "en");
}

// Returns a reference, not a copy.
const std::string& msg(int n) {
    static const std::string empty;
    // An out-of-range message or language returns a static empty string instead of touching the
    // table, so the caller still gets a reference it may read.
    if (n < 0 || n >= kRows || language < 0 || language >= kLanguages) return empty;
    return MessageTable[n][language];
}

std::string Message79(const std::string& dir) {
    // Language 0 or any other unknown value gives an empty text.
    return message79For(language, dir);
}

// Returns the chosen language after the table has been filled with it.
int ChooseStartupLanguage(int programDefault, const std::string& writeName) {
    // The stored value is lowered before it is compared or read.
    const std::string stored =
        lower(Registery1::ReadRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kLanguage));
    // programDefault survives only when a value is stored but does not start with 1 to 4, so "en"
    // keeps programDefault.
    language = programDefault;
    // When the value is missing or empty, the language is detected and then written as a number
    // under the caller's writeName in the suite key; the read above used Settings::kLanguage.
    if (stored.empty() || stored == Registery1::kKeyNotFound) {
        language = WindowsLanguage1::DetectWindowsLanguage();
        Registery1::WriteRegString(Settings::HKCU, Settings::kSuiteKey, writeName, long(language));
    } else if (stored[0] >= '1' && stored[0] <= '4') {
        // Only the first character is read, so "4" and "41" both give Dutch, and "3x" gives
        // Italian.
        language = stored[0] - '0';
    }
    // Runs only after language is final, since row 9 copies row 8 of that column.
    FillMessageTable();
    return language;
}

// Sets, stores under writeName and refills, in that order, so rows that copy the current column
// follow the new language. manualLetter and the toolkit language stay as they were until
// SetManualLetter runs.
void ChangeLanguage(int newLanguage, const std::string& writeName) {
    language = newLanguage;
    Registery1::WriteRegString(Settings::HKCU, Settings::kSuiteKey, writeName, long(language));
    FillMessageTable();
}

}  // namespace Texte1
