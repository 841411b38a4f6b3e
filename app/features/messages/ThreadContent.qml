import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Messages

// What a conversation shows under its bar: the messages by day, and the
// input (or, closed, a banner). The screen makes it in the background as it
// opens (its documents compiled off the GUI thread).
Item {
    id: page

    required property ThreadViewModel vm

    // After a send: the list goes to its end.
    function scrollToEnd() { list.scrollToEnd() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The messages shown are the copy kept on this machine, until the
            // backend's arrive: the list starts below it.
            KestrinCachedNotice { id: cachedNotice; floating: true; shown: vm.state.fromCache }

            BusyIndicator {
                anchors.centerIn: parent
                visible: vm.state.loading
                running: visible
            }
            Label {
                textFormat: Text.PlainText
                objectName: "messagesError"
                anchors.centerIn: parent
                width: parent.width - 2 * KestrinTheme.spacing.xl
                visible: vm.state.hasError && !vm.state.hasData
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: vm.state.error
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.scheme.error
            }
            Label {
                anchors.centerIn: parent
                visible: vm.state.hasData && vm.count === 0
                text: qsTr("No messages yet")
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }

            KestrinListView {
                id: list
                objectName: "messageList"
                // A conversation opens at its end: its rows are made where
                // it places itself, at once.
                fillsInSteps: false
                anchors.top: cachedNotice.visible ? cachedNotice.bottom : parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: vm.state.hasData && vm.count > 0
                topMargin: KestrinTheme.spacing.m
                bottomMargin: KestrinTheme.spacing.m
                spacing: KestrinTheme.spacing.s
                clip: true
                model: vm.messages

                // After the first list that has messages, once: at its end.
                property bool placed: false
                onCountChanged: {
                    if (!placed && count > 0) {
                        placed = true
                        Qt.callLater(list.placeAtEnd)
                    }
                }
                // Whether the newest message is in view, as of the last scroll.
                // A list that showed it keeps it in view when its height or
                // its content's changes: one made with its rows (a
                // conversation opened again, its page made in the
                // background) is placed before the page has laid it out and
                // before its rows are measured, and the input may take more
                // lines. (One call a turn of the event loop, however many
                // changes asked for it.)
                property bool showsEnd: false
                onContentYChanged: showsEnd = contentY + height >= originY + contentHeight - 1
                function keepEnd() { if (showsEnd) Qt.callLater(list.placeAtEnd) }
                onHeightChanged: keepEnd()
                onContentHeightChanged: keepEnd()
                onOriginYChanged: keepEnd()
                // At the end of the list, the newest message in full. The
                // view places its last row a little short of the end when
                // that row carries its day's heading; the rows at the end
                // are made by then, so the content's end is exact.
                function placeAtEnd() {
                    positionViewAtEnd()
                    if (!atYEnd)
                        contentY = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
                }
                // After a send: two frames later (the new row is laid out by
                // then), an animation to the end.
                function scrollToEnd() {
                    endScroll.frames = 0
                    endScroll.enabled = true
                    endScroll.fallback.restart()
                    if (list.Window.window)
                        list.Window.window.update()
                }
                function animateToEnd() {
                    endScroll.enabled = false
                    endScroll.fallback.stop()
                    list.forceLayout()
                    const from = list.contentY
                    // Where the end is, measured by the view itself (its
                    // content height is only an estimate for rows not built).
                    list.placeAtEnd()
                    const to = list.contentY
                    list.contentY = from
                    toEnd.from = from
                    toEnd.to = to
                    toEnd.restart()
                }
                Connections {
                    id: endScroll
                    property int frames: 0
                    // A window that draws no frames (hidden) still scrolls.
                    property Timer fallback: Timer { interval: 250; onTriggered: list.animateToEnd() }
                    target: list.Window.window
                    enabled: false
                    function onFrameSwapped() {
                        if (++endScroll.frames >= 2)
                            list.animateToEnd()
                        else
                            list.Window.window.update()
                    }
                }
                NumberAnimation {
                    id: toEnd
                    target: list
                    property: "contentY"
                    duration: 200
                    easing.type: Easing.OutCubic
                    // Rows built on the way may move the end a little.
                    onFinished: if (!list.atYEnd) list.placeAtEnd()
                }

                // One flat row per message (MessageBubble), its day's label included.
                delegate: MessageBubble {
                    required body
                    required mine
                    required senderName
                    required timeText
                    required read
                    required dayLabel
                    width: ListView.view.width
                    sideMargin: KestrinTheme.spacing.l
                    maxWidth: page.width * 0.72
                    readTickColour: vm.readTickColour
                }
            }
        }

        // Closed: a banner in place of the input.
        Rectangle {
            objectName: "closedBanner"
            Layout.fillWidth: true
            visible: vm.closed
            implicitHeight: closedRow.implicitHeight + 2 * KestrinTheme.spacing.m
            color: KestrinTheme.adaptive.surfaceVariant
            RowLayout {
                id: closedRow
                anchors.centerIn: parent
                spacing: KestrinTheme.spacing.s
                KestrinIcon {
                    name: "lock"
                    size: 18
                    color: KestrinTheme.adaptive.textMuted
                }
                Label {
                    text: qsTr("This conversation is closed")
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
        }

        Rectangle {
            objectName: "inputBar"
            Layout.fillWidth: true
            visible: !vm.closed
            implicitHeight: inputRow.implicitHeight + 2 * KestrinTheme.spacing.s
            color: KestrinTheme.adaptive.surface
            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: KestrinTheme.adaptive.outlineVariant
            }
            RowLayout {
                id: inputRow
                anchors.fill: parent
                anchors.leftMargin: KestrinTheme.spacing.l
                anchors.rightMargin: KestrinTheme.spacing.l
                anchors.topMargin: KestrinTheme.spacing.s
                anchors.bottomMargin: KestrinTheme.spacing.s
                spacing: KestrinTheme.spacing.s

                KestrinTextArea {
                    id: input
                    objectName: "messageInput"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Write a message…")
                    minLines: 1
                    maxLines: 4
                    text: vm.draft
                    onTextEdited: vm.draft = text
                }
                Button {
                    id: sendButton
                    objectName: "sendMessage"
                    Layout.alignment: Qt.AlignBottom
                    implicitWidth: 44
                    implicitHeight: 44
                    padding: 0
                    Accessible.name: qsTr("Send")
                    onClicked: if (!vm.sending) vm.send()
                    background: Rectangle {
                        radius: width / 2
                        color: vm.sending ? KestrinTheme.accents.sageLight : KestrinTheme.pieces.accentFill
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                    contentItem: Item {
                        KestrinIcon {
                            anchors.centerIn: parent
                            visible: !vm.sending
                            name: "send"
                            size: 20
                            color: KestrinTheme.pieces.onAccentFill
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: vm.sending
                            running: visible
                            implicitWidth: 22
                            implicitHeight: 22
                        }
                    }
                }
            }
        }
    }
}
