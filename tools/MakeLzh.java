// Packs files into an LZH archive with a chosen method and header level, through the jLHA
// library of Debian's jlha-utils (whose command line offers only lh0 and lh5 to lh7).
//
//   java -cp /usr/share/java/jlha.jar tools/MakeLzh.java METHOD LEVEL ARCHIVE FILE...
//
// METHOD is a method name such as -lh1- or -lzs-; LEVEL is the header level 0, 1 or 2.
// Every file is stored under the name given, with its modification time.
import java.io.File;
import java.io.FileOutputStream;
import java.nio.file.Files;
import java.util.Date;

import jp.gr.java_conf.dangan.util.lha.LhaHeader;
import jp.gr.java_conf.dangan.util.lha.LhaOutputStream;

public class MakeLzh {
    public static void main(String[] args) throws Exception {
        if (args.length < 4) {
            System.err.println("usage: MakeLzh METHOD LEVEL ARCHIVE FILE...");
            System.exit(2);
        }
        String method = args[0];
        int level = Integer.parseInt(args[1]);
        try (LhaOutputStream out = new LhaOutputStream(new FileOutputStream(args[2]))) {
            for (int i = 3; i < args.length; ++i) {
                File file = new File(args[i]);
                LhaHeader header = new LhaHeader(args[i], new Date(file.lastModified()));
                header.setCompressMethod(method);
                header.setHeaderLevel(level);
                out.putNextEntry(header);
                out.write(Files.readAllBytes(file.toPath()));
                out.closeEntry();
            }
        }
    }
}
