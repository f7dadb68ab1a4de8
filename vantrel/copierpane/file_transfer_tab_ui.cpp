/*
 * Builds the transfer page on the host widget passed as parent, not on the form object itself. The
 * constructor stores the host and runs the whole build, so the widget pointers are set once it
 * returns. A main column holds an inner column, which stacks the details grid, the file list and a
 * spacer row. The value labels start empty; FileTransferTab fills them later.
 */
#include "copierpane/file_transfer_tab_ui.h"

#include <QMetaObject>
#include <QSpacerItem>

namespace vantrel {

FileTransferTabUI::FileTransferTabUI(QWidget *parent) : QWidget(parent), parent(parent) { _create_widgets_core(); }

void FileTransferTabUI::_create_widgets_core()
{
    QWidget *host = parent;
    host->resize(800, 595);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    // setSizePolicy() replaces the whole policy, so the host's height-for-width flag is carried
    // over.
    policy.setHeightForWidth(host->sizePolicy().hasHeightForWidth());
    host->setSizePolicy(policy);

    main_vertical_layout = new QVBoxLayout(host);
    main_vertical_layout->setObjectName(QStringLiteral("main_vertical_layout"));
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSizeConstraint(QLayout::SetMaximumSize);
    // -1 leaves a side at Qt's default margin; only the bottom is fixed, at 0.
    verticalLayout->setContentsMargins(-1, -1, -1, 0);
    verticalLayout->setSpacing(0);
    horizontalLayout_1 = new QHBoxLayout();
    horizontalLayout_1->setObjectName(QStringLiteral("horizontalLayout_1"));
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(-1, -1, 0, -1);
    gridLayout->setHorizontalSpacing(50);

    auto label = [host](const char *name) {
        auto *widget = new QLabel(host);
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    source_header_label = label("source_header_label");
    // Column 0 holds the headings, column 1 the values. Row numbers only set the order: rows 2 to
    // 5 and 7 hold nothing and take no height.
    gridLayout->addWidget(source_header_label, 1, 0, 1, 1);
    total_files_label = label("total_files_label");
    gridLayout->addWidget(total_files_label, 8, 1, 1, 1);
    total_files_header_label = label("total_files_header_label");
    gridLayout->addWidget(total_files_header_label, 8, 0, 1, 1);
    target_label = label("target_label");
    gridLayout->addWidget(target_label, 6, 1, 1, 1);
    total_size_header_label = label("total_size_header_label");
    gridLayout->addWidget(total_size_header_label, 9, 0, 1, 1);
    source_label = label("source_label");
    // Keeps the value column at least 300 pixels wide, however short the texts are.
    source_label->setMinimumSize(300, 0);
    gridLayout->addWidget(source_label, 1, 1, 1, 1);
    target_header_label = label("target_header_label");
    gridLayout->addWidget(target_header_label, 6, 0, 1, 1);
    total_size_label = label("total_size_label");
    gridLayout->addWidget(total_size_label, 9, 1, 1, 1);
    start_transfer_button = new QPushButton(host);
    start_transfer_button->setObjectName(QStringLiteral("start_transfer_button"));
    gridLayout->addWidget(start_transfer_button, 10, 1, 1, 1);

    horizontalLayout_1->addLayout(gridLayout);
    // Takes up the spare width, so the grid stays at the left.
    horizontalLayout_1->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_1);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    // The enclosing column has spacing 0, so this top margin makes the gap above the list.
    horizontalLayout_2->setContentsMargins(-1, 20, -1, -1);
    file_transfer_tree_view = new QTreeView(host);
    file_transfer_tree_view->setObjectName(QStringLiteral("file_transfer_tree_view"));
    horizontalLayout_2->addWidget(file_transfer_tree_view);
    verticalLayout->addLayout(horizontalLayout_2);

    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    horizontalLayout_6->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_6);
    main_vertical_layout->addLayout(verticalLayout);

    host->setWindowTitle(QStringLiteral("Form"));
    source_header_label->setText(QStringLiteral("Source:"));
    total_files_header_label->setText(QStringLiteral("Total Files:"));
    total_size_header_label->setText(QStringLiteral("Total Size:"));
    target_header_label->setText(QStringLiteral("Target:"));
    // FileTransferTab reads this text on a click: a text containing "close" closes the tab instead
    // of starting a run.
    start_transfer_button->setText(QStringLiteral("Start Transfer"));
    // Matches slots by object name, so it runs after the children are named.
    QMetaObject::connectSlotsByName(host);
}

}  // namespace vantrel
