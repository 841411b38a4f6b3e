pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// The child's allergies and conditions: a title row that expands to one line
// per allergy (with its severity badge) and per condition.
Rectangle {
    id: banner

    property string title
    property bool alert: false
    property var lines: null
    property color alertColour: KestrinTheme.scheme.error
    property color cautionColour: KestrinTheme.scheme.tertiary
    property bool expanded: false

    readonly property color tone: alert ? alertColour : cautionColour

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.s * 2
    radius: KestrinTheme.radius.banner
    color: alert ? KestrinTheme.adaptive.errorTint : KestrinTheme.adaptive.warningTint
    border.width: 1
    border.color: tone

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.s
        spacing: KestrinTheme.spacing.xs

        AbstractButton {
            objectName: "medicalTitle"
            Layout.fillWidth: true
            implicitHeight: titleRow.implicitHeight
            onClicked: banner.expanded = !banner.expanded
            contentItem: RowLayout {
                id: titleRow
                spacing: KestrinTheme.spacing.s
                KestrinIcon { name: banner.alert ? "warning" : "medical_services"; color: banner.tone }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: banner.title
                    font: KestrinTheme.text.titleSmall.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                KestrinIcon {
                    name: banner.expanded ? "expand_less" : "expand_more"
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
        }

        Repeater {
            model: banner.expanded ? banner.lines : null
            delegate: RowLayout {
                id: line
                required property string badge
                required property string text
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                Rectangle {
                    visible: line.badge !== ""
                    implicitWidth: badgeLabel.implicitWidth + KestrinTheme.spacing.s * 2
                    implicitHeight: badgeLabel.implicitHeight + 4
                    radius: KestrinTheme.radius.chip
                    color: banner.tone
                    Label {
                        id: badgeLabel
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: line.badge
                        font: KestrinTheme.text.labelSmall.font
                        color: KestrinTheme.scheme.onError
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: line.text
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textPrimary
                }
            }
        }
    }
}
