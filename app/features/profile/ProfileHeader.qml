pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Profile

// The profile's banner: back arrow, the photo (a tap replaces it), the name
// with its inline editor, and chips with the role and the e-mail.
Rectangle {
    id: header
    objectName: "profileHeader"

    property ProfileViewModel vm
    property bool showBack: false
    signal backClicked()

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
    radius: KestrinTheme.radius.banner * 1.5
    gradient: Gradient {
        GradientStop { position: 0; color: KestrinTheme.pieces.bannerTop }
        GradientStop { position: 1; color: KestrinTheme.pieces.bannerBottom }
    }
    // Square upper corners: only the lower ones are rounded.
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: parent.radius
        color: KestrinTheme.pieces.bannerTop
    }

    component HeaderChip: Rectangle {
        id: chip
        property string iconName
        property string text
        implicitWidth: chipRow.implicitWidth + KestrinTheme.spacing.m * 2
        implicitHeight: chipRow.implicitHeight + KestrinTheme.spacing.xs * 2
        radius: height / 2
        color: "transparent"
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.pieces.onBanner
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: KestrinTheme.pieces.bannerChip
        }
        RowLayout {
            id: chipRow
            anchors.centerIn: parent
            spacing: KestrinTheme.spacing.xs
            KestrinIcon { name: chip.iconName; size: 14; color: KestrinTheme.pieces.onBanner }
            Label {
                textFormat: Text.PlainText
                text: chip.text
                font: KestrinTheme.text.labelMedium.font
                color: KestrinTheme.pieces.onBanner
            }
        }
    }

    ToolButton {
        objectName: "profileBack"
        visible: header.showBack
        anchors { left: parent.left; top: parent.top; margins: KestrinTheme.spacing.s }
        contentItem: KestrinIcon { name: "arrow_back"; color: KestrinTheme.pieces.onBanner }
        Accessible.name: qsTr("Back")
        onClicked: header.backClicked()
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: KestrinTheme.spacing.xl }
        anchors.leftMargin: KestrinTheme.spacing.xl
        anchors.rightMargin: KestrinTheme.spacing.xl
        spacing: KestrinTheme.spacing.m

        // The photo on a ring of the page's card colour, so that the
        // initials stand out from the banner.
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: avatar.width + KestrinTheme.spacing.s
            implicitHeight: implicitWidth
            radius: width / 2
            color: KestrinTheme.card.color
            KestrinAvatar {
                id: avatar
                anchors.centerIn: parent
                avatarUrl: (header.vm?.avatarUrl ?? "")
                initials: (header.vm?.initials ?? "")
                radius: KestrinTheme.avatar.radius * 2.2
                editable: true
                uploadType: "user"
                targetId: (header.vm?.userId ?? "")
                onUploaded: header.vm?.avatarUploaded()
            }
        }

        // The name, or its editor.
        RowLayout {
            visible: !(header.vm?.editingName ?? false)
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            spacing: KestrinTheme.spacing.xs
            Label {
                textFormat: Text.PlainText
                objectName: "profileName"
                Layout.maximumWidth: column.width - editName.width
                text: (header.vm?.fullName ?? "")
                font: KestrinTheme.text.headlineSmall.font
                color: KestrinTheme.pieces.onBanner
                elide: Text.ElideRight
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: header.vm?.startEditingName() }
            }
            ToolButton {
                id: editName
                objectName: "profileEditName"
                contentItem: KestrinIcon { name: "edit"; size: 18; color: KestrinTheme.pieces.onBanner }
                Accessible.name: qsTr("Edit name")
                onClicked: header.vm?.startEditingName()
            }
        }
        RowLayout {
            visible: (header.vm?.editingName ?? false)
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: false
            Layout.preferredWidth: Math.min(column.width, 420)
            spacing: KestrinTheme.spacing.xs
            KestrinTextField {
                id: nameField
                objectName: "profileNameField"
                Layout.fillWidth: true
                horizontalAlignment: TextInput.AlignHCenter
                text: (header.vm?.nameDraft ?? "")
                onTextEdited: if (header.vm) header.vm.nameDraft = text
                onAccepted: header.vm?.saveName()
                onVisibleChanged: if (visible) field.forceActiveFocus()
            }
            BusyIndicator {
                visible: (header.vm?.savingName ?? false)
                running: visible
                Layout.preferredWidth: KestrinTheme.icon.size * 1.5
                Layout.preferredHeight: KestrinTheme.icon.size * 1.5
            }
            ToolButton {
                objectName: "profileSaveName"
                visible: !(header.vm?.savingName ?? false)
                contentItem: KestrinIcon { name: "check"; color: KestrinTheme.pieces.onBanner }
                Accessible.name: qsTr("Save")
                onClicked: header.vm?.saveName()
            }
            ToolButton {
                objectName: "profileCancelName"
                visible: !(header.vm?.savingName ?? false)
                contentItem: KestrinIcon { name: "close"; color: KestrinTheme.pieces.onBanner }
                Accessible.name: qsTr("Cancel")
                onClicked: header.vm?.cancelEditingName()
            }
        }

        Flow {
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            Layout.preferredWidth: Math.min(implicitWidth, column.width)
            spacing: KestrinTheme.spacing.s
            HeaderChip {
                visible: (header.vm?.hasRole ?? false)
                iconName: "badge"
                text: (header.vm?.roleText ?? "")
            }
            HeaderChip {
                visible: (header.vm?.email ?? "") !== ""
                iconName: "email"
                text: (header.vm?.email ?? "")
            }
        }
    }
}
