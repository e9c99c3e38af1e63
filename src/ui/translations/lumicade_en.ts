<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ja_JP">
<context>
    <name>Lumicade</name>
    <message>
        <source>フォルダウィンドウ</source>
        <translation>Folder Window</translation>
    </message>
    <message>
        <source>フォルダウィンドウ - フォルダ総数＝%1</source>
        <translation>Folder Window - Folders: %1</translation>
    </message>
    <message>
        <source>サムネイル画像ウィンドウ</source>
        <translation>Thumbnail Window</translation>
    </message>
    <message>
        <source>全体画像ウィンドウ</source>
        <translation>Thumbnail Window</translation>
    </message>
    <message>
        <source>サムネイル画像ウィンドウ - %1   画像数＝%2   ページ＝%3／%4   ページ内画像数＝%5</source>
        <translation>Thumbnail Window - %1   Images: %2   Page: %3/%4   On this page: %5</translation>
    </message>
    <message>
        <source>画像情報一覧ウィンドウ - %1   画像ファイル数＝%2   ページ＝%3／%4   ページ内画像ファイル数＝%5</source>
        <translation>Image Information List - %1   Image files: %2   Page: %3/%4   On this page: %5</translation>
    </message>
    <message>
        <source>個別画像ウィンドウ</source>
        <translation>Image Window</translation>
    </message>
    <message>
        <source>個別画像ウィンドウ - %1</source>
        <translation>Image Window - %1</translation>
    </message>
    <message>
        <source>個別画像ウィンドウ - %1（削除）</source>
        <translation>Image Window - %1 (deleted)</translation>
    </message>
    <message>
        <source>画像情報ー%1</source>
        <translation>Image Information - %1</translation>
    </message>
    <message>
        <source>コピー、移動及び上書きの確認</source>
        <translation>Copy, Move and Overwrite</translation>
    </message>
    <message>
        <source>幅と高さの入力</source>
        <translation>Width and Height</translation>
    </message>
    <message>
        <source>画像ファイルのＯＰＥＮ</source>
        <translation>Open Image File</translation>
    </message>
    <message>
        <source>フォルダの選択</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>ファイルのコピー</source>
        <translation>Copy Files</translation>
    </message>
    <message>
        <source>ファイルの移動</source>
        <translation>Move Files</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>印刷 - %1</source>
        <translation>Print - %1</translation>
    </message>
    <message>
        <source>サムネイル画像の印刷</source>
        <translation>Printing Thumbnails</translation>
    </message>
    <message>
        <source>%1 の加工・装飾・修正</source>
        <translation>Editing %1</translation>
    </message>
    <message>
        <source>%1 の印刷</source>
        <translation>Printing %1</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>開く(&amp;O)...</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>フォルダを開く(&amp;H)...</source>
        <translation>Open &amp;Folder...</translation>
    </message>
    <message>
        <source>ファイルを開く(&amp;L)...</source>
        <translation>Open Fi&amp;le...</translation>
    </message>
    <message>
        <source>Lumicade Studioの終了(&amp;X)</source>
        <translation>E&amp;xit Lumicade Studio</translation>
    </message>
    <message>
        <source>画像データ検索(&amp;S)</source>
        <translation>&amp;Search for Images</translation>
    </message>
    <message>
        <source>オプション(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>開　　く(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>ファイルの移動(&amp;M)            Ctrl+G</source>
        <translation>&amp;Move File	Ctrl+G</translation>
    </message>
    <message>
        <source>ファイルのコピー(&amp;C)          Ctrl+C</source>
        <translation>&amp;Copy File	Ctrl+C</translation>
    </message>
    <message>
        <source>ファイルの削除(&amp;D)            Del</source>
        <translation>&amp;Delete File	Del</translation>
    </message>
    <message>
        <source>名前の変更(&amp;N)</source>
        <translation>Re&amp;name</translation>
    </message>
    <message>
        <source>鮮明画像(&amp;I)</source>
        <translation>Sharpened &amp;Image</translation>
    </message>
    <message>
        <source>画像情報(&amp;R)</source>
        <translation>Image Info&amp;rmation</translation>
    </message>
    <message>
        <source>フォルダ内の全画像を１頁で表示</source>
        <translation>Show All Images of the Folder on One Page</translation>
    </message>
    <message>
        <source>描画領域の大きさ指定</source>
        <translation>Size of the Drawing Area</translation>
    </message>
    <message>
        <source>全画面保存(&amp;S)...</source>
        <translation>&amp;Save Whole Page...</translation>
    </message>
    <message>
        <source>全画面印刷(&amp;P)...</source>
        <translation>&amp;Print Whole Page...</translation>
    </message>
    <message>
        <source>閉じる(&amp;X)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>移動(&amp;M)              Ctrl+G</source>
        <translation>&amp;Move	Ctrl+G</translation>
    </message>
    <message>
        <source>コピー(&amp;C)            Ctrl+C</source>
        <translation>&amp;Copy	Ctrl+C</translation>
    </message>
    <message>
        <source>削除(&amp;D)              Del</source>
        <translation>&amp;Delete	Del</translation>
    </message>
    <message>
        <source>全て選択(&amp;S)          Ctrl+A</source>
        <translation>&amp;Select All	Ctrl+A</translation>
    </message>
    <message>
        <source>選択解除(&amp;R)          Ctrl+Z</source>
        <translation>Clea&amp;r Selection	Ctrl+Z</translation>
    </message>
    <message>
        <source>全画面クリップボードにコピー</source>
        <translation>Copy Whole Page to Clipboard</translation>
    </message>
    <message>
        <source>背景色(&amp;B)</source>
        <translation>&amp;Background Colour</translation>
    </message>
    <message>
        <source>右に回転(&amp;T)          Ctrl+R</source>
        <translation>&amp;Turn Right	Ctrl+R</translation>
    </message>
    <message>
        <source>左に回転(&amp;L)          Ctrl+L</source>
        <translation>Turn &amp;Left	Ctrl+L</translation>
    </message>
    <message>
        <source>左右反転(&amp;H)          Ctrl+H</source>
        <translation>Flip &amp;Horizontally	Ctrl+H</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>サムネイル画像一覧(&amp;G)</source>
        <translation>Thumbnail &amp;Grid</translation>
    </message>
    <message>
        <source>画像詳細情報一覧(&amp;I)</source>
        <translation>Image &amp;Information List</translation>
    </message>
    <message>
        <source>クリック後原画像表示</source>
        <translation>Open the Original Image on Click</translation>
    </message>
    <message>
        <source>ページ</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>最 初 の 頁</source>
        <translation>First Page</translation>
    </message>
    <message>
        <source>前 の 頁</source>
        <translation>Previous Page</translation>
    </message>
    <message>
        <source>次 の 頁</source>
        <translation>Next Page</translation>
    </message>
    <message>
        <source>最 後 の 頁</source>
        <translation>Last Page</translation>
    </message>
    <message>
        <source>ＳＯＲＴ(&amp;S)</source>
        <translation>&amp;Sort</translation>
    </message>
    <message>
        <source>昇順(&amp;A)</source>
        <translation>&amp;Ascending</translation>
    </message>
    <message>
        <source>降順(&amp;D)</source>
        <translation>&amp;Descending</translation>
    </message>
    <message>
        <source>ファイル名でＳＯＲＴ(&amp;F)</source>
        <translation>By &amp;File Name</translation>
    </message>
    <message>
        <source>日付けでＳＯＲＴ(&amp;H)</source>
        <translation>By &amp;Date</translation>
    </message>
    <message>
        <source>ファイルサイズでＳＯＲＴ(&amp;Z)</source>
        <translation>By File Si&amp;ze</translation>
    </message>
    <message>
        <source>開　　く(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>上書き保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>印　　刷(&amp;P)...</source>
        <translation>&amp;Print...</translation>
    </message>
    <message>
        <source>加工・装飾・修正(&amp;U)</source>
        <translation>Ed&amp;it in Paint Program</translation>
    </message>
    <message>
        <source>削　  除(&amp;D)          Del</source>
        <translation>&amp;Delete	Del</translation>
    </message>
    <message>
        <source>クリップボードにコピー</source>
        <translation>Copy to Clipboard</translation>
    </message>
    <message>
        <source>背　景　色(&amp;B)...</source>
        <translation>&amp;Background Colour...</translation>
    </message>
    <message>
        <source>  開  く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>開  く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>全 画 面 保 存</source>
        <translation>Save whole page</translation>
    </message>
    <message>
        <source>全画面保存</source>
        <translation>Save whole page</translation>
    </message>
    <message>
        <source>全 画 面 印 刷</source>
        <translation>Print whole page</translation>
    </message>
    <message>
        <source>全画面印刷</source>
        <translation>Print whole page</translation>
    </message>
    <message>
        <source>  コ  ピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>コ  ピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>  削  除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>削  除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>画 像 詳 細 情 報 一 覧 表 示</source>
        <translation>Show the image information list</translation>
    </message>
    <message>
        <source>サムネイル画像一覧表示</source>
        <translation>Show the thumbnail grid</translation>
    </message>
    <message>
        <source>  前  の  頁</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>  次  の  頁</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>最初の頁</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>前の頁</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>次の頁</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>最後の頁</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>  拡  大</source>
        <translation>Larger</translation>
    </message>
    <message>
        <source>  縮  小</source>
        <translation>Smaller</translation>
    </message>
    <message>
        <source>  表  示  方  法</source>
        <translation>Display mode</translation>
    </message>
    <message>
        <source>クリック後、原画像を表示する。</source>
        <translation>A click opens the original image.</translation>
    </message>
    <message>
        <source>クリック後、原画像を表示しない。</source>
        <translation>A click does not open the original image.</translation>
    </message>
    <message>
        <source>クリック後原画像を表示する</source>
        <translation>Click opens the original image</translation>
    </message>
    <message>
        <source>クリック後原画像を表示しない</source>
        <translation>Click does not open the original image</translation>
    </message>
    <message>
        <source>「ページＮＯ」 入力 ＢＯＸ （ 1～%1 ）</source>
        <translation>Page number box (1 to %1)</translation>
    </message>
    <message>
        <source>  「幅」 入力 ＢＯＸ （ 1～%1 ）</source>
        <translation>  Width box (1 to %1)</translation>
    </message>
    <message>
        <source>  「高さ」 入力 ＢＯＸ （ 1～%1 ）</source>
        <translation>  Height box (1 to %1)</translation>
    </message>
    <message>
        <source>上書き保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>印  刷</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>前の画像表示</source>
        <translation>Previous image</translation>
    </message>
    <message>
        <source>後の画像表示</source>
        <translation>Next image</translation>
    </message>
    <message>
        <source>加工/装飾/修正</source>
        <translation>Edit in paint program</translation>
    </message>
    <message>
        <source>ファイルの削除</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>拡  大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>縮  小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>原画像に戻す</source>
        <translation>Back to original size</translation>
    </message>
    <message>
        <source>フォルダを開く</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>画像アドレス</source>
        <translation>Image path</translation>
    </message>
    <message>
        <source>幅</source>
        <translation>W</translation>
    </message>
    <message>
        <source>高さ</source>
        <translation>H</translation>
    </message>
    <message>
        <source>範     囲</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>現在の幅</source>
        <translation>Current width</translation>
    </message>
    <message>
        <source>現在の高さ</source>
        <translation>Current height</translation>
    </message>
    <message>
        <source>( 1 ～ %1 )</source>
        <translation>(1 to %1)</translation>
    </message>
    <message>
        <source>ＯＫ</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>伸縮画像</source>
        <translation>Scaled</translation>
    </message>
    <message>
        <source>原寸画像</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>アドレス</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>サイズ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>更新日時</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>コピー元の情報</source>
        <translation>Source file</translation>
    </message>
    <message>
        <source>コピー先の情報</source>
        <translation>Destination file</translation>
    </message>
    <message>
        <source>はい</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>全て上書き</source>
        <translation>Yes to All</translation>
    </message>
    <message>
        <source>いいえ</source>
        <translation>No</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>はい(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>いいえ(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>再試行(&amp;R)</source>
        <translation>&amp;Retry</translation>
    </message>
    <message>
        <source>：</source>
        <translation>:</translation>
    </message>
    <message>
        <source>%1 , %2バイト</source>
        <translation>%1, %2 bytes</translation>
    </message>
    <message>
        <source>%1年%2月%3日%4時%5分%6秒</source>
        <translation>%1-%2-%3 %4:%5:%6</translation>
    </message>
    <message>
        <source>%1 は既に存在します。上書きしますか？</source>
        <translation>%1 already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>%1 をコピー中です。</source>
        <translation>Copying %1.</translation>
    </message>
    <message>
        <source>ファイル名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>サイズ(KB)</source>
        <translation>Size (KB)</translation>
    </message>
    <message>
        <source>種類</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>幅x高さ</source>
        <translation>W x H</translation>
    </message>
    <message>
        <source>解像度</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>ビット数</source>
        <translation>Bits</translation>
    </message>
    <message>
        <source>コメント</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>ファイルサイズ</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>ファイルの種類</source>
        <translation>File type</translation>
    </message>
    <message>
        <source>作成日時</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>アクセス日時</source>
        <translation>Accessed</translation>
    </message>
    <message>
        <source>画像サイズ</source>
        <translation>Image size</translation>
    </message>
    <message>
        <source>水平解像度</source>
        <translation>X resolution</translation>
    </message>
    <message>
        <source>垂直解像度</source>
        <translation>Y resolution</translation>
    </message>
    <message>
        <source>カラー数</source>
        <translation>Colours</translation>
    </message>
    <message>
        <source>カラービット数</source>
        <translation>Colour bits</translation>
    </message>
    <message>
        <source>不  明</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>%1バイト（%2KB ）</source>
        <translation>%1 bytes (%2 KB)</translation>
    </message>
    <message>
        <source>%1年%2月%3日</source>
        <translation>%1-%2-%3</translation>
    </message>
    <message>
        <source>%1 dpi ( dot／inch )</source>
        <translation>%1 dpi (dots per inch)</translation>
    </message>
    <message>
        <source>%1色</source>
        <translation>%1 colours</translation>
    </message>
    <message>
        <source>%1 x %2 ピクセル</source>
        <translation>%1 x %2 pixels</translation>
    </message>
    <message>
        <source>%1 bpp ( bit／pixel )</source>
        <translation>%1 bpp (bits per pixel)</translation>
    </message>
    <message>
        <source>%1/%2/%3 %4：%5</source>
        <translation>%1-%2-%3 %4:%5</translation>
    </message>
    <message>
        <source>%1／%2x%3／%4KB／%5年%6月%7日／%8ﾋﾞｯﾄ</source>
        <translation>%1 / %2x%3 / %4 KB / %5-%6-%7 / %8-bit</translation>
    </message>
    <message>
        <source>画像ファイル(%1)</source>
        <translation>Image files (%1)</translation>
    </message>
    <message>
        <source>ビットマップ ファイル(*.BMP,*.DIB)</source>
        <translation>Bitmap files (*.BMP,*.DIB)</translation>
    </message>
    <message>
        <source>ＪＰＥＧ     ファイル(*.JPG,*.JPEG)</source>
        <translation>JPEG files (*.JPG,*.JPEG)</translation>
    </message>
    <message>
        <source>ＰＮＧ       ファイル(*.PNG)</source>
        <translation>PNG files (*.PNG)</translation>
    </message>
    <message>
        <source>ＧＩＦ       ファイル(*.GIF)</source>
        <translation>GIF files (*.GIF)</translation>
    </message>
    <message>
        <source>ＨＥＩＦ     ファイル(*.HEIC,*.HEIF,*.AVIF)</source>
        <translation>HEIF files (*.HEIC,*.HEIF,*.AVIF)</translation>
    </message>
    <message>
        <source>ＷｅｂＰ     ファイル(*.WEBP)</source>
        <translation>WebP files (*.WEBP)</translation>
    </message>
    <message>
        <source>ＪＰＥＧ ＸＬ ファイル(*.JXL)</source>
        <translation>JPEG XL files (*.JXL)</translation>
    </message>
    <message>
        <source>ＲＡＷ       ファイル(*.DNG,*.CR2,*.CR3,*.NEF,*.ARW,*.ORF,*.RW2,*.RAF,*.PEF)</source>
        <translation>Raw files (*.DNG,*.CR2,*.CR3,*.NEF,*.ARW,*.ORF,*.RW2,*.RAF,*.PEF)</translation>
    </message>
    <message>
        <source>全てのファイル(*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>容量不足</source>
        <translation>Disk Full</translation>
    </message>
    <message>
        <source>書き込み禁止</source>
        <translation>Write Protected</translation>
    </message>
    <message>
        <source>準備の催促</source>
        <translation>Device Not Ready</translation>
    </message>
    <message>
        <source>アクセス拒否</source>
        <translation>Access Denied</translation>
    </message>
    <message>
        <source>名前の変更禁止</source>
        <translation>Cannot Rename</translation>
    </message>
    <message>
        <source>データフォルダ使用中</source>
        <translation>Data Folder in Use</translation>
    </message>
    <message>
        <source>プラグインの必要</source>
        <translation>Plug-in Needed</translation>
    </message>
    <message>
        <source>画像形式の不一致</source>
        <translation>Unsupported Format</translation>
    </message>
    <message>
        <source>ファイルがありません</source>
        <translation>File Not Found</translation>
    </message>
    <message>
        <source>コピー禁止</source>
        <translation>Cannot Copy</translation>
    </message>
    <message>
        <source>エ ラ ー</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>削除禁止</source>
        <translation>Cannot Delete</translation>
    </message>
    <message>
        <source>ファイル削除の確認</source>
        <translation>Confirm Delete</translation>
    </message>
    <message>
        <source>ファイル削除の通知</source>
        <translation>File Deleted</translation>
    </message>
    <message>
        <source>ファイル名変更エラー</source>
        <translation>Rename Error</translation>
    </message>
    <message>
        <source>ファイル名変更</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>回転できません</source>
        <translation>Cannot Turn</translation>
    </message>
    <message>
        <source>フォルダリストの保存</source>
        <translation>Saving the Folder List</translation>
    </message>
    <message>
        <source>フォルダリスト</source>
        <translation>Folder List</translation>
    </message>
    <message>
        <source>コメントファイル</source>
        <translation>Comment File</translation>
    </message>
    <message>
        <source>コメントファイルの修復</source>
        <translation>Comment File Repaired</translation>
    </message>
    <message>
        <source>コメント保存禁止</source>
        <translation>Cannot Save Comment</translation>
    </message>
    <message>
        <source>加工中止</source>
        <translation>Editing Stopped</translation>
    </message>
    <message>
        <source>印刷中止</source>
        <translation>Printing Stopped</translation>
    </message>
    <message>
        <source>保存の失敗</source>
        <translation>Save Failed</translation>
    </message>
    <message>
        <source>指定されたディスク装置は書き込みが禁止されています。</source>
        <translation>The disk is write-protected.</translation>
    </message>
    <message>
        <source>指定されたディスク装置の準備が出来ていません。</source>
        <translation>The disk is not ready.</translation>
    </message>
    <message>
        <source>アクセスが拒否されました。</source>
        <translation>Access was denied.</translation>
    </message>
    <message>
        <source>読み込み専用なので名前の変更は出来ません。</source>
        <translation>The file is read-only, so it cannot be renamed.</translation>
    </message>
    <message>
        <source>%1 は他のプログラム（%2）が使用中なので、読み書き出来ません。</source>
        <translation>%1 is in use by another program (%2), so it cannot be read or written.</translation>
    </message>
    <message>
        <source>%1 は他のプログラムが使用中なので、読み書き出来ません。</source>
        <translation>%1 is in use by another program, so it cannot be read or written.</translation>
    </message>
    <message>
        <source>不正な操作を行ったのでプログラムを終了します。</source>
        <translation>The program performed an illegal operation and will close.</translation>
    </message>
    <message>
        <source>%1
は画像ローダープラグインを必要とします。</source>
        <translation>%1
needs an image loader plug-in.</translation>
    </message>
    <message>
        <source>%1
は処理対象となる画像形式ではありません。</source>
        <translation>%1
is not in a format this program handles.</translation>
    </message>
    <message>
        <source>%1
を読み込む権限がありません。</source>
        <translation>%1
You do not have permission to read it.</translation>
    </message>
    <message>
        <source>%1
が見つかりません。</source>
        <translation>%1
was not found.</translation>
    </message>
    <message>
        <source>%1 は読み込み専用なのでコピー出来ません。</source>
        <translation>%1 is read-only, so it cannot be copied over.</translation>
    </message>
    <message>
        <source>%1 は同じ名前のフォルダがあるのでコピー出来ません。</source>
        <translation>%1 cannot be copied: a folder of the same name is in the way.</translation>
    </message>
    <message>
        <source>%1 が見つからないのでコピー出来ません。</source>
        <translation>%1 cannot be copied: it was not found.</translation>
    </message>
    <message>
        <source>送り側と受け側のフォルダ名が同じです。</source>
        <translation>The source and destination folders are the same.</translation>
    </message>
    <message>
        <source>%1 は読み込み専用なので削除出来ません。</source>
        <translation>%1 is read-only, so it cannot be deleted.</translation>
    </message>
    <message>
        <source>これら%1個のファイルを削除してもよろしいですか？</source>
        <translation>Are you sure you want to delete these %1 files?</translation>
    </message>
    <message>
        <source>'%1'を削除してもよろしいですか？</source>
        <translation>Are you sure you want to delete '%1'?</translation>
    </message>
    <message>
        <source>'%1' は既に削除されています。</source>
        <translation>'%1' has already been deleted.</translation>
    </message>
    <message>
        <source>'%1' を削除してもよろしいですか？</source>
        <translation>Are you sure you want to delete '%1'?</translation>
    </message>
    <message>
        <source>%1 はごみ箱に移動できません。
完全に削除しますか？</source>
        <translation>%1 cannot be moved to the trash.
Delete it permanently?</translation>
    </message>
    <message>
        <source>%1 は既に存在します。
別の名前を指定して下さい。</source>
        <translation>%1 already exists.
Please choose another name.</translation>
    </message>
    <message>
        <source>名前がありません。
別の名前を指定して下さい。</source>
        <translation>The name is empty.
Please choose another name.</translation>
    </message>
    <message>
        <source>%1 は名前に使えません。
別の名前を指定して下さい。</source>
        <translation>%1 cannot be used as a name.
Please choose another name.</translation>
    </message>
    <message>
        <source>
 拡張子を変更するとファイルが使えなくなる可能性があります。変更しますか ？</source>
        <translation>
Changing the extension may make the file unusable. Change it?</translation>
    </message>
    <message>
        <source>'%1' はJPEG 画像として読めないので回転できません。</source>
        <translation>'%1' cannot be turned: it cannot be read as a JPEG image.</translation>
    </message>
    <message>
        <source>'%1' は大きすぎるので回転できません。</source>
        <translation>'%1' cannot be turned: it is too large.</translation>
    </message>
    <message>
        <source>'%1' は幅か高さが %2×%3 画素の倍数でないので、この向きには端を失わずに回転できません。</source>
        <translation>'%1' cannot be turned this way without losing its edges: its width or height is not a multiple of %2×%3 pixels.</translation>
    </message>
    <message>
        <source>'%1' は読み取り専用なので回転できません。</source>
        <translation>'%1' cannot be turned: it is read-only.</translation>
    </message>
    <message>
        <source>'%1' はJPEG 画像ではないので回転できません。</source>
        <translation>'%1' cannot be turned: it is not a JPEG image.</translation>
    </message>
    <message>
        <source>%1 は同じ名前のフォルダがあるので保存出来ません。</source>
        <translation>%1 cannot be saved: a folder of the same name is in the way.</translation>
    </message>
    <message>
        <source>%1 が壊れていたので、画像のあるフォルダを探し直します。
壊れたファイルは %2 として残してあります。</source>
        <translation>%1 was damaged, so the folders with images will be searched for again.
The damaged file was kept as %2.</translation>
    </message>
    <message>
        <source>画像データファイルを検索中です。暫くお待ち下さい。</source>
        <translation>Searching for image files. Please wait.</translation>
    </message>
    <message>
        <source>他のプログラムがデータフォルダを使用中です。暫くお待ち下さい。</source>
        <translation>Another program is using the data folder. Please wait.</translation>
    </message>
    <message>
        <source>このフォルダには表示する画像がありません。</source>
        <translation>This folder has no images to show.</translation>
    </message>
    <message>
        <source>このフォルダには表示する情報がありません。</source>
        <translation>This folder has no information to show.</translation>
    </message>
    <message>
        <source>このフォルダには画像ローダープラグインを必要とするファイルが
 %1個在ります。フォルダウィンドウのメニューの「オプション」を参照下さい。</source>
        <translation>This folder holds %1 files that need an image loader plug-in.
See "Options" in the folder window's menu.</translation>
    </message>
    <message>
        <source>このファイルは画像ローダープラグインを必要とします。</source>
        <translation>This file needs an image loader plug-in.</translation>
    </message>
    <message>
        <source>処理対象となる画像形式ではありません。</source>
        <translation>This is not an image format the program handles.</translation>
    </message>
    <message>
        <source>画像ファイルを書き込めませんでした。</source>
        <translation>The image file could not be written.</translation>
    </message>
    <message>
        <source>下記の画像ファイルを閲覧するには画像ローダープラグインを必要とします。</source>
        <translation>The image files below need an image loader plug-in to be viewed.</translation>
    </message>
    <message>
        <source>入手方法、表示方法等の詳細は</source>
        <translation>For where to get one and how to use it,</translation>
    </message>
    <message>
        <source>ソフトウェア説明書のⅣ.メニューの 3）オプション</source>
        <translation>see IV. Menus, 3) Options</translation>
    </message>
    <message>
        <source>を参照して下さい。</source>
        <translation>in the user manual.</translation>
    </message>
    <message>
        <source>%1 はコメントファイルとしては大き過ぎるので、読み込みません。</source>
        <translation>%1 is too large for a comment file, so it is not read.</translation>
    </message>
    <message>
        <source>コメントファイルが壊れていたので、読める所から作り直しました。</source>
        <translation>The comment file was damaged, so it was rebuilt from what could be read.</translation>
    </message>
    <message>
        <source>壊れたファイルは次の名前で残してあります:</source>
        <translation>The damaged files were kept under these names:</translation>
    </message>
    <message>
        <source>コメントファイルが一杯なので、これ以上コメントを保存出来ません。</source>
        <translation>The comment file is full, so no more comments can be saved.</translation>
    </message>
    <message>
        <source>%1 はパス名が長すぎるので、コメントを保存出来ません。</source>
        <translation>The path %1 is too long, so its comment cannot be saved.</translation>
    </message>
    <message>
        <source>コメントかコメントファイルが大き過ぎるので、コメントを保存出来ません。</source>
        <translation>The comment or the comment file is too large, so the comment cannot be saved.</translation>
    </message>
    <message>
        <source>ペイントプログラムを起動できませんでした。</source>
        <translation>The paint program could not be started.</translation>
    </message>
    <message>
        <source>ビットマップ画像を扱えるペイントプログラムが見つかりません。
ペイントプログラムをインストールして下さい。</source>
        <translation>No paint program that handles bitmap images was found.
Please install a paint program.</translation>
    </message>
    <message>
        <source>印刷できませんでした。</source>
        <translation>Printing failed.</translation>
    </message>
    <message>
        <source>使用できるプリンターが見つかりません。
プリンターを設定して下さい。</source>
        <translation>No usable printer was found.
Please set up a printer.</translation>
    </message>
    <message>
        <source>2000x2000以上の大きさの画像はメモリー容量が足りなく恐れがあるので縮小して下さい。</source>
        <translation>Images of 2000x2000 or larger may not fit in memory. Please make the image smaller.</translation>
    </message>
    <message>
        <source>指定されたディスク装置は書き込み容量が足りません。</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>別のフロッピーディスクをセットして下さい。</source>
        <translation>Please make room on it or use another disk.</translation>
    </message>
    <message>
        <source>・ %1</source>
        <translation>• %1</translation>
    </message>
    <message>
        <source>ソフトウェア説明書.doc</source>
        <translation>User Manual.doc</translation>
    </message>
    <message>
        <source>縦横比を保って表示</source>
        <translation>Keep Thumbnails' Aspect Ratio</translation>
    </message>
    <message>
        <source>全画面表示(&amp;F)        F11</source>
        <translation>&amp;Full Screen	F11</translation>
    </message>
    <message>
        <source>スライドショー(&amp;W)...</source>
        <translation>&amp;Slide Show...</translation>
    </message>
    <message>
        <source>全画面表示</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>スライドショー</source>
        <translation>Slide Show</translation>
    </message>
    <message>
        <source>表示間隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>seconds</translation>
    </message>
</context>
</TS>
