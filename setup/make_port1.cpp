/*
 * Guides the user through adding the printer's port by hand. Command1 copies the port name to the
 * clipboard, installs PortNameDialog as the spooler layer's name prompt, and asks
 * platform::AddPort for a port under two monitor names. That prompt then runs PortNameDialog
 * modally and hands back its text.
 */
#include "setup/make_port1.h"

#include "common/texte1.h"
#include "platform/spooler.h"
#include "setup/m_setup1.h"
#include "setup/pictures.h"

namespace mSetup1 {

using Texte1::msg;

MakePort1::MakePort1(std::string portName) : ui::Form("MakePort1"), portName_(std::move(portName)) {
    setBorderStyle(ui::vbFixedSingle);
    setMinButton(false);
    setMaxButton(false);
    // 8610 x 3180 twips as the client area: as the outer size the lowest buttons would
    // be cut off under the caption.
    setClientSize(8610, 3180);
    setIcon(SetupPictures::ProgramIcon());
    for (ui::Label* l : {&Label1, &Label2}) {
        l->setFontSize(9.75);
        l->setFontBold(true);
    }
    Image1.setPicture(SetupPictures::PortDialog());
    // Line1 ends near (4800, 1920), where Line2 and Line3 start leftward and downward, so the
    // three red lines draw an arrow over Image1.
    for (ui::Line* l : {&Line1, &Line2, &Line3}) {
        l->setBorderWidth(5);
        l->setBorderColor(ui::RGB(255, 0, 0));
    }

    onLoad = [this] {
        Log("008 MakePort anzeigen");
        setCaption(msg(109));
        Label1.setCaption(msg(110));
        Label2.setCaption(msg(111));
        Command1.setCaption(msg(112));
        Command2.setCaption(msg(113));
        Command3.setCaption(msg(114));
    };
    Command1.onClick = [this] { AddPortByHand(); };
    Command2.onClick = [this] { ui::Unload(*this); };
    Command3.onClick = [] {
        Log("007 Manueller Setupabbruch in MakePort");
        ui::End(0);
    };
}

void MakePort1::AddPortByHand() {
    ui::Clipboard::Clear();
    ui::Clipboard::SetText(portName_);
    // Registered before AddPort so that the port monitor's request for a name opens
    // PortNameDialog, where the user can paste the clipboard's name.
    RegisterPortNameDialog();
    bool added = platform::AddPort("", "Local Port");
    if (!added) added = platform::AddPort("", "Lokaler Anschluß");
    if (!added) ui::MsgBox(msg(115), ui::vbInformation, msg(5));
}

PortNameDialog::PortNameDialog() : ui::Form("PortName") {
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(ui::vbStartUpScreen);
    setClientSize(3855, 1455);
    setCaption("Port Name");
    Command1.onClick = [this] {
        confirmed = true;
        ui::Unload(*this);
    };
    Command2.onClick = [this] { ui::Unload(*this); };
}

void RegisterPortNameDialog() {
    platform::setPortNameDialog([](const std::string& /*monitor*/, std::string& portName) {
        PortNameDialog dialog;
        dialog.Show(ui::vbModal);
        portName = dialog.Text1.Text();
        // portName takes the field's text even on Cancel; the result is true only for OK with a
        // non-empty name.
        return dialog.confirmed && !portName.empty();
    });
}

}  // namespace mSetup1
