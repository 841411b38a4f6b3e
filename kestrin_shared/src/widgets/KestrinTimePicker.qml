pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// The 24-hour time picker: two wheels, hours 0 to 23 and minutes 0 to 59,
// whatever the system's clock setting. openAt(hour, minute) opens it on a
// time; "OK" emits accepted(hour, minute); "Cancel", Esc or a click outside
// emit cancelled() and change nothing.
Popup {
    id: picker

    property string helpText: qsTr("Select time")
    property color accent: KestrinTheme.scheme.primary
    property color accentText: KestrinTheme.scheme.onPrimary
    // The time the picker opened on (changed by "OK" only).
    readonly property alias hour: pickerState.hour
    readonly property alias minute: pickerState.minute
    readonly property alias logic: pickerState
    signal accepted(int hour, int minute)
    signal cancelled()

    function openAt(hour, minute) {
        pickerState.begin(hour, minute);
        hourWheel.currentIndex = pickerState.draftHour;
        minuteWheel.currentIndex = pickerState.draftMinute;
        // At once, without scrolling there from the last opening's time.
        hourWheel.positionViewAtIndex(pickerState.draftHour, Tumbler.Center);
        minuteWheel.positionViewAtIndex(pickerState.draftMinute, Tumbler.Center);
        picker.settled = false;
        picker.open();
    }

    // Whether "OK" or "Cancel" already answered this opening.
    property bool settled: false

    function finish(ok) {
        if (picker.settled)
            return;
        picker.settled = true;
        if (ok)
            pickerState.accept();
        else
            pickerState.cancel();
        picker.close();
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: KestrinTheme.spacing.xl
    onClosed: finish(false)

    KestrinTimePickerState {
        id: pickerState
        onAccepted: (hour, minute) => picker.accepted(hour, minute)
        onCancelled: picker.cancelled()
    }

    // "Cancel" and "OK": flat buttons with the accent's label, in sentence case.
    component TextAction: Button {
        id: action
        property color tone
        flat: true
        contentItem: Label {
            textFormat: Text.PlainText
            text: action.text
            font: KestrinTheme.textButton.label.font
            color: action.tone
            opacity: action.enabled ? 1 : KestrinTheme.pickers.disabledOpacity
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    background: Rectangle {
        color: KestrinTheme.scheme.surface
        radius: KestrinTheme.radius.dialog
    }

    component Wheel: Tumbler {
        id: wheel
        property string label
        property int entries
        property color accent
        property KestrinTimePickerState logic
        model: entries
        visibleItemCount: 5
        implicitWidth: KestrinTheme.pickers.dayCellSize * 2
        implicitHeight: KestrinTheme.pickers.dayCellSize * 5
        focusPolicy: Qt.StrongFocus
        Accessible.name: label
        Keys.onUpPressed: step(-1)
        Keys.onDownPressed: step(1)

        function step(by) {
            wheel.currentIndex = (wheel.currentIndex + by + wheel.entries) % wheel.entries;
        }

        // A click on a wheel gives it the keyboard; the press goes on to the
        // wheel itself, which turns with a drag.
        MouseArea {
            anchors.fill: parent
            z: 1
            onPressed: mouse => {
                wheel.forceActiveFocus(Qt.MouseFocusReason);
                mouse.accepted = false;
            }
        }

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            property real pending: 0
            onWheel: event => {
                pending += event.angleDelta.y;
                while (Math.abs(pending) >= 120) {
                    wheel.step(pending > 0 ? -1 : 1);
                    pending -= pending > 0 ? 120 : -120;
                }
            }
        }

        // Spelt out: an inline component does not make its delegate a Component by itself.
        delegate: Component {
            Label {
                id: entry
                textFormat: Text.PlainText
                required property int index
                text: wheel.logic ? wheel.logic.twoDigits(index) : ""
                font: KestrinTheme.pickers.wheel.font
                color: index === wheel.currentIndex ? wheel.accent : KestrinTheme.pickers.wheel.color
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
            }
        }

        // The band of the chosen entry.
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: parent.height / wheel.visibleItemCount
            radius: KestrinTheme.radius.field
            color: KestrinTheme.withOpacity(wheel.accent, KestrinTheme.chip.tintOpacity)
            z: -1
        }
    }

    contentItem: ColumnLayout {
        spacing: KestrinTheme.spacing.m

        Label {
            textFormat: Text.PlainText
            text: picker.helpText
            font: KestrinTheme.text.labelMedium.font
            color: KestrinTheme.text.labelMedium.color
        }
        Label {
            textFormat: Text.PlainText
            objectName: "timePickerDraft"
            text: pickerState.draftText
            font: KestrinTheme.text.displayMedium.font
            color: KestrinTheme.text.displayMedium.color
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: KestrinTheme.spacing.s
            ColumnLayout {
                spacing: KestrinTheme.spacing.xs
                Wheel {
                    id: hourWheel
                    logic: pickerState
                    accent: picker.accent
                    objectName: "timePickerHours"
                    label: qsTr("Hour")
                    entries: 24
                    onCurrentIndexChanged: pickerState.draftHour = currentIndex
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    text: hourWheel.label
                    font: KestrinTheme.text.labelMedium.font
                    color: KestrinTheme.text.labelMedium.color
                }
            }
            Label {
                Layout.alignment: Qt.AlignVCenter
                text: ":"
                font: KestrinTheme.pickers.wheel.font
                color: KestrinTheme.pickers.wheel.color
            }
            ColumnLayout {
                spacing: KestrinTheme.spacing.xs
                Wheel {
                    id: minuteWheel
                    logic: pickerState
                    accent: picker.accent
                    objectName: "timePickerMinutes"
                    label: qsTr("Minute")
                    entries: 60
                    onCurrentIndexChanged: pickerState.draftMinute = currentIndex
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    text: minuteWheel.label
                    font: KestrinTheme.text.labelMedium.font
                    color: KestrinTheme.text.labelMedium.color
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: KestrinTheme.spacing.s
            TextAction {
                objectName: "timePickerCancel"
                text: qsTr("Cancel")
                tone: picker.accent
                onClicked: picker.finish(false)
            }
            TextAction {
                objectName: "timePickerOk"
                text: qsTr("OK")
                tone: picker.accent
                onClicked: picker.finish(true)
            }
        }
    }
}
